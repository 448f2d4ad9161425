// The few window-system functions the companion transfer needs, as an
// interface: Win32 itself, an in-memory double for tests, and a platform
// without such windows (where nothing is ever found).
#pragma once

#include <cstdint>
#include <memory>

namespace headwarden {

using WindowHandle = std::uintptr_t; // 0: no window

inline constexpr unsigned GW_HWNDLAST_ = 1;
inline constexpr unsigned GW_HWNDNEXT_ = 2;
inline constexpr unsigned GW_OWNER_ = 4;
inline constexpr unsigned WM_SETTEXT_ = 12;
inline constexpr unsigned WM_GETTEXT_ = 13;
inline constexpr unsigned WM_GETTEXTLENGTH_ = 14;

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    // title == nullptr: any title.
    virtual WindowHandle FindWindowA(const char* className, const char* title) = 0;
    virtual WindowHandle FindWindowExA(WindowHandle parent, WindowHandle childAfter,
                                       const char* className, const char* title) = 0;
    virtual WindowHandle GetWindow(WindowHandle window, unsigned command) = 0;
    virtual std::intptr_t SendMessageA(WindowHandle window, unsigned message, std::uintptr_t wParam,
                                       std::intptr_t lParam) = 0;
};

// The platform's own: Win32 on Windows, one without windows elsewhere.
std::unique_ptr<WindowSystem> MakePlatformWindowSystem();

} // namespace headwarden
