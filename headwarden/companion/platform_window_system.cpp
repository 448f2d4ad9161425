// The window system this build runs on: Win32 itself, or, where those window functions do not
// exist, a desktop without windows, so the companion is never found.
#include "window_system.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace headwarden {

namespace {

#ifdef _WIN32

// Handles travel through the interface as integers, so that code using it does not need windows.h.
// A null HWND becomes 0, which is what the search code tests for.
HWND ToHwnd(WindowHandle handle) {
    return reinterpret_cast<HWND>(handle);
}
WindowHandle FromHwnd(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

// Passes each call straight on to Win32. The leading :: is needed because the members have the
// same names as the API functions; without it they would call themselves.
class Win32Windows : public WindowSystem {
  public:
    WindowHandle FindWindowA(const char* className, const char* title) override {
        return FromHwnd(::FindWindowA(className, title));
    }
    WindowHandle FindWindowExA(WindowHandle parent, WindowHandle childAfter, const char* className,
                               const char* title) override {
        return FromHwnd(::FindWindowExA(ToHwnd(parent), ToHwnd(childAfter), className, title));
    }
    WindowHandle GetWindow(WindowHandle window, unsigned command) override {
        return FromHwnd(::GetWindow(ToHwnd(window), command));
    }
    std::intptr_t SendMessageA(WindowHandle window, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) override {
        return ::SendMessageA(ToHwnd(window), message, static_cast<WPARAM>(wParam),
                              static_cast<LPARAM>(lParam));
    }
};

// The interface has its own copies of these constants, so that it can be used where windows.h does
// not exist. A copy that differs from the real value stops the build here.
static_assert(GW_HWNDLAST_ == GW_HWNDLAST && GW_HWNDNEXT_ == GW_HWNDNEXT && GW_OWNER_ == GW_OWNER);
static_assert(WM_SETTEXT_ == WM_SETTEXT && WM_GETTEXT_ == WM_GETTEXT &&
              WM_GETTEXTLENGTH_ == WM_GETTEXTLENGTH);

using PlatformWindows = Win32Windows;

#else

// Answers 0 to everything. FindWindowA then yields no main window, so a transfer ends as
// CompanionNotFound before a message is sent.
class NoWindows : public WindowSystem {
  public:
    WindowHandle FindWindowA(const char*, const char*) override { return 0; }
    WindowHandle FindWindowExA(WindowHandle, WindowHandle, const char*, const char*) override {
        return 0;
    }
    WindowHandle GetWindow(WindowHandle, unsigned) override { return 0; }
    std::intptr_t SendMessageA(WindowHandle, unsigned, std::uintptr_t, std::intptr_t) override {
        return 0;
    }
};

using PlatformWindows = NoWindows;

#endif

} // namespace

// The alias chosen by the #ifdef above decides the class; the caller owns the object.
std::unique_ptr<WindowSystem> MakePlatformWindowSystem() {
    return std::make_unique<PlatformWindows>();
}

} // namespace headwarden
