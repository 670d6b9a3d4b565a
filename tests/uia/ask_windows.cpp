// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader does first with a program's window: asks it for its UI Automation root
// (WM_GETOBJECT with UiaRootObjectId). Asks each shown top-level window of Qt's, and says how
// many answered; fails when none is shown or one does not answer.
#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace {

// The object id of a window's UI Automation root (UiaRootObjectId; the SDK's header for it
// does not compile as C++ in MinGW-w64).
constexpr LONG kUiaRootObjectId = -25;

// Long enough for a window of a program busy under emulation; a window that does not answer
// in this time is stuck.
constexpr UINT kPatienceMs = 60000;

struct Asked {
    int answered = 0;
    int stuck = 0;
};

BOOL CALLBACK Ask(HWND window, LPARAM context) {
    auto& asked = *reinterpret_cast<Asked*>(context);
    wchar_t kind[64] = {};
    if (!IsWindowVisible(window) || GetClassNameW(window, kind, 64) == 0 ||
        std::wcsncmp(kind, L"Qt", 2) != 0) {
        return TRUE;
    }
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(kUiaRootObjectId),
                            SMTO_NORMAL, kPatienceMs, &result) == 0) {
        ++asked.stuck;
    } else {
        ++asked.answered;
    }
    return TRUE;
}

}  // namespace

int main() {
    Asked asked;
    if (!EnumWindows(Ask, reinterpret_cast<LPARAM>(&asked))) {
        std::fprintf(stderr, "ask_windows: EnumWindows failed: %lu\n", GetLastError());
        return 1;
    }
    if (asked.stuck > 0 || asked.answered == 0) {
        std::fprintf(stderr, "ask_windows: %d windows answered, %d did not\n", asked.answered,
                     asked.stuck);
        return 1;
    }
    std::printf("%d\n", asked.answered);
    return 0;
}
