// SPDX-License-Identifier: GPL-3.0-or-later
#include "announced_label.h"

#include <windows.h>

#include <string>

namespace forms {

// The core Qt talks to: Windows' own UIAutomationCore.dll from the system folder, which Qt loads
// from there alone. It stays loaded, as Qt keeps it.
bool UiaCoreRaisesNotifications() {
    static const bool raises = [] {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            return false;
        }
        const std::wstring path = std::wstring(folder, length) + L"\\UIAutomationCore.dll";
        HMODULE core = LoadLibraryW(path.c_str());
        return core != nullptr && GetProcAddress(core, "UiaRaiseNotificationEvent") != nullptr;
    }();
    return raises;
}

}  // namespace forms
