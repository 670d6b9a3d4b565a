// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for Windows' UI Automation core, loaded by the program in place of the system's
// under Wine (whose own UIA core deadlocks a client that walks the program's elements). It
// exports the functions Qt's UIA support looks up, says that a client is listening, and writes
// one JSON line per thing a screen reader would learn into the file MECHANICS_UIA_LOG names:
//   {"tree": element}                     each window's elements, when a window is asked for
//                                         its root (WM_GETOBJECT with UiaRootObjectId)
//   {"event": "notification", ...}        each UiaRaiseNotificationEvent
//   {"event": "automation", ...}          each UiaRaiseAutomationEvent
//   {"event": "property", ...}            each UiaRaiseAutomationPropertyChangedEvent
// where an element is {"name", "type" (its control type id), "description" (FullDescription),
// "help", "focused", "children"}. The elements are walked in the program's own GUI thread,
// where Qt hands them over: no COM call crosses a thread or a process. Built with
// MECHANICS_UIA_WINDOWS_7 it is Windows 7's core, which has no UiaRaiseNotificationEvent (it came
// with Windows 10 1709): the program finds no such function to call.
// windows.h first: the others need what it declares.
#include <windows.h>

#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <cstdio>
#include <string>

namespace {

// The object id of a window's UI Automation root (UiaRootObjectId; the SDK's header for it
// does not compile as C++ in MinGW-w64).
constexpr LONG kUiaRootObjectId = -25;
// How deep the walk goes at most: far more than any window of the program nests.
constexpr int kDeepest = 32;

std::string Utf8(const wchar_t* text, int length) {
    if (length <= 0) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return "(not UTF-16)";
    }
    std::string utf8(size, '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr) !=
        size) {
        return "(not converted to UTF-8)";
    }
    return utf8;
}

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + "\"";
}

std::string BstrJson(BSTR text) {
    return JsonString(text ? Utf8(text, static_cast<int>(SysStringLen(text))) : std::string());
}

// Appends one line to the log; a line that cannot be written is said on standard error, where
// the test's failure shows it.
void Record(const std::string& line) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("MECHANICS_UIA_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        std::fprintf(stderr, "uiautomationcore stand-in: MECHANICS_UIA_LOG unset or too long\n");
        return;
    }
    FILE* log = std::fopen(path, "ab");
    if (!log) {
        std::fprintf(stderr, "uiautomationcore stand-in: cannot open %s\n", path);
        return;
    }
    const std::string text = line + "\n";
    if (std::fwrite(text.data(), 1, text.size(), log) != text.size() || std::fclose(log) != 0) {
        std::fprintf(stderr, "uiautomationcore stand-in: cannot write %s\n", path);
    }
}

std::string Failed(const char* what, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed: 0x%08lx", what,
                  static_cast<unsigned long>(result));
    return JsonString(text);
}

// One property as JSON: a string, a number or a truth; an error's text where the provider
// failed or gave another kind of value.
std::string Property(IRawElementProviderSimple* element, PROPERTYID id) {
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = element->GetPropertyValue(id, &value);
    std::string json;
    if (FAILED(result)) {
        json = Failed("GetPropertyValue", result);
    } else if (value.vt == VT_EMPTY) {
        json = "null";
    } else if (value.vt == VT_BSTR) {
        json = BstrJson(value.bstrVal);
    } else if (value.vt == VT_I4) {
        json = std::to_string(value.lVal);
    } else if (value.vt == VT_BOOL) {
        json = value.boolVal ? "true" : "false";
    } else {
        json = JsonString("a value of variant type " + std::to_string(value.vt));
    }
    VariantClear(&value);
    return json;
}

std::string Properties(IRawElementProviderSimple* element) {
    return "\"name\": " + Property(element, UIA_NamePropertyId) +
           ", \"type\": " + Property(element, UIA_ControlTypePropertyId) +
           ", \"description\": " + Property(element, UIA_FullDescriptionPropertyId) +
           ", \"help\": " + Property(element, UIA_HelpTextPropertyId) +
           ", \"focused\": " + Property(element, UIA_HasKeyboardFocusPropertyId);
}

std::string Element(IRawElementProviderSimple* element, int depth);

// The element's children as a JSON array, by the fragment's own navigation.
std::string Children(IRawElementProviderSimple* element, int depth) {
    IRawElementProviderFragment* fragment = nullptr;
    HRESULT result = element->QueryInterface(IID_IRawElementProviderFragment,
                                             reinterpret_cast<void**>(&fragment));
    if (FAILED(result) || !fragment) {
        return "[]";  // a simple element: no children
    }
    std::string json = "[";
    IRawElementProviderFragment* child = nullptr;
    result = fragment->Navigate(NavigateDirection_FirstChild, &child);
    fragment->Release();
    while (SUCCEEDED(result) && child) {
        IRawElementProviderSimple* simple = nullptr;
        const HRESULT asked =
            child->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
        json += json.size() > 1 ? ", " : "";
        json += SUCCEEDED(asked) && simple ? Element(simple, depth + 1)
                                           : "{\"error\": " + Failed("QueryInterface", asked) + "}";
        if (simple) {
            simple->Release();
        }
        IRawElementProviderFragment* next = nullptr;
        result = child->Navigate(NavigateDirection_NextSibling, &next);
        child->Release();
        child = next;
    }
    if (FAILED(result)) {
        json += std::string(json.size() > 1 ? ", " : "") +
                "{\"error\": " + Failed("Navigate", result) + "}";
    }
    return json + "]";
}

std::string Element(IRawElementProviderSimple* element, int depth) {
    if (depth > kDeepest) {
        return "{\"error\": \"nested too deep\"}";
    }
    std::string json = "{";
    json += Properties(element);
    json += ", \"children\": ";
    json += Children(element, depth);
    return json + "}";
}

std::string Event(const char* kind, IRawElementProviderSimple* element) {
    return std::string("{\"event\": \"") + kind + "\", \"element\": {" +
           (element ? Properties(element) : std::string("\"error\": \"no element\"")) + "}";
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI UiaClientsAreListening() {
    return TRUE;
}

// Qt hands over a window's element here when the window is asked for it; the stand-in walks
// the elements then and there and gives the asker nothing back.
__declspec(dllexport) LRESULT WINAPI
    UiaReturnRawElementProvider(HWND, WPARAM, LPARAM lParam, IRawElementProviderSimple* el) {
    if (static_cast<LONG>(lParam) == kUiaRootObjectId) {
        Record(el ? "{\"tree\": " + Element(el, 0) + "}"
                  : "{\"tree\": {\"error\": \"no element\"}}");
    }
    return 0;
}

__declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND, IRawElementProviderSimple** provider) {
    if (!provider) {
        return E_INVALIDARG;
    }
    *provider = nullptr;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationEvent(IRawElementProviderSimple* element, EVENTID id) {
    Record(Event("automation", element) + ", \"id\": " + std::to_string(id) + "}");
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* element, PROPERTYID id,
                                           VARIANT, VARIANT newValue) {
    const std::string value = newValue.vt == VT_BSTR ? BstrJson(newValue.bstrVal) : "null";
    Record(Event("property", element) + ", \"id\": " + std::to_string(id) +
           ", \"value\": " + value + "}");
    return S_OK;
}

#ifndef MECHANICS_UIA_WINDOWS_7
__declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IRawElementProviderSimple* element, int kind, int processing,
                              BSTR displayString, BSTR activityId) {
    Record(Event("notification", element) + ", \"kind\": " + std::to_string(kind) +
           ", \"processing\": " + std::to_string(processing) + ", \"text\": " +
           BstrJson(displayString) + ", \"activity\": " + BstrJson(activityId) + "}");
    return S_OK;
}
#endif
}
