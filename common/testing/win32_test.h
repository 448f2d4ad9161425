// Small tools for the tests that create the real Win32 windows in their own process (under
// Wine in CI): checks that count failures, drops as the shell delivers them, the event loop
// run until nothing is left, and message boxes looked at and closed once they are up.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/win32/shell_kit.h"

namespace win32test {

inline int failures = 0;
inline const char* currentCase = "";

inline void Check(bool ok, const char* what, const char* file, int line) {
    if (ok) return;
    ++failures;
    std::printf("FAIL [%s] %s:%d: %s\n", currentCase, file, line, what);
}
#define CHECK(condition) ::win32test::Check((condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(a, b) ::win32test::Check((a) == (b), #a " == " #b, __FILE__, __LINE__)

inline std::wstring Wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

inline std::wstring Text(HWND window) {
    std::wstring text(GetWindowTextLengthW(window), L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1));
    return text;
}

inline std::string Utf8Text(HWND window) {
    return common::win32::Utf8(Text(window));
}

// A drop as the shell hands it over: a DROPFILES header and the wide names, each ended by a
// zero, the list by one more; the window's handler releases it.
inline HDROP MakeDrop(const std::vector<std::string>& names) {
    std::wstring list;
    for (const auto& name : names) list += Wide(name) + L'\0';
    list += L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = {40, 80};
    header->fNC = FALSE;
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
                list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Handles every message waiting for this thread, as the program's loop would.
inline void Pump(HWND main) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

inline void Drop(HWND window, const std::vector<std::string>& names) {
    PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(names)), 0);
    Pump(window);
}

// A message box of this thread, seen while it is up: its text and place; then closed.
struct SeenBox {
    int count = 0;
    std::wstring text;
    RECT rect{};
    HWND owner = nullptr;
};

class BoxCloser {
  public:
    BoxCloser() {
        seen_ = SeenBox{};
        timer_ = SetTimer(nullptr, 0, 20, OnTimer);
    }
    ~BoxCloser() { KillTimer(nullptr, timer_); }
    const SeenBox& Seen() const { return seen_; }

  private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (std::wstring_view(className) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        ++seen_.count;
        GetWindowRect(window, &seen_.rect);
        seen_.owner = GetWindow(window, GW_OWNER);
        EnumChildWindows(window, FindText, 0);
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    static BOOL CALLBACK FindText(HWND child, LPARAM) {
        wchar_t className[16] = {};
        GetClassNameW(child, className, 16);
        if (_wcsicmp(className, L"Static") == 0 && GetWindowTextLengthW(child) > 0 &&
            seen_.text.empty())
            seen_.text = Text(child);
        return TRUE;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
    }

    static inline SeenBox seen_;
    UINT_PTR timer_ = 0;
};

// Shown once its window is: the window itself may still be hidden.
inline bool HasVisibleStyle(HWND control) {
    return (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline bool CaretAtEnd(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(edit));
    return start == length && end == length;
}

// A child's place in its parent's client area.
inline RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline bool Apart(HWND a, HWND b) {
    RECT both{};
    const RECT first = ChildRect(a), second = ChildRect(b);
    return IntersectRect(&both, &first, &second) == 0;
}

inline void Click(HWND control) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

inline POINT Centre(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

inline bool CentredOver(const RECT& inner, const RECT& outer) {
    const POINT a = Centre(inner);
    const POINT b = Centre(outer);
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

inline int Finish() {
    std::printf(failures == 0 ? "all checks passed\n" : "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}

} // namespace win32test
