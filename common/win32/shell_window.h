// What both programs' main windows do alike: their creation, the hand over the help label, the
// minimum size, drops, DPI changes, focus, and the end. Each program lays out its own controls
// and answers its own events.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "shell_kit.h"

namespace common::win32 {

class ShellWindow {
  public:
    virtual ~ShellWindow();
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    HWND Handle() const { return window_; }
    // Closing the window ends the event loop (the program's own window).
    void QuitOnClose() { quitOnClose_ = true; }

  protected:
    ShellWindow() = default;
    // Hidden, with no size yet; messages reach the program from here on.
    void CreateMainWindow(const wchar_t* className, const wchar_t* title);
    // The controls created, their fonts for the window's DPI and the client size at 96 DPI.
    void Start(HWND helpLabel, HWND report, int clientWidth, int clientHeight);
    // The message font on `controls`, the report font on the report.
    void ApplyFonts(std::initializer_list<HWND> controls);
    int Dpi() const { return dpi_; }
    int Scale(int pixels) const { return Scaled(pixels, dpi_); }

    virtual void Layout() = 0;
    virtual SIZE MinimumClientSize() const = 0;
    virtual void Dropped(const std::vector<std::string>& names) = 0;
    virtual void HelpClicked() = 0;
    // Any other WM_COMMAND.
    virtual void Command(WPARAM) {}
    // The fonts and the layout after a change of DPI.
    virtual void ApplyDpi() = 0;

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    HWND helpLabel_ = nullptr;
    HWND report_ = nullptr;
    int dpi_ = 96;
    bool quitOnClose_ = false;
    Font font_;
    Font reportFont_;
};

} // namespace common::win32
