/*
 * Runs a main window on behalf of a derived class: messages come in at WindowProc, pass through
 * Handle and end in the derived class's virtual methods. The order is fixed: CreateMainWindow,
 * then the controls, then Start, since messages get only the default handling until Start has set
 * report_. Fonts and sizes follow dpi_, which WM_DPICHANGED renews.
 */
#include "shell_window.h"

namespace common::win32 {

namespace {
constexpr int ReportFontPixels = 13;
}

// The program's part is gone already: no message reaches it any more.
ShellWindow::~ShellWindow() {
    if (window_ == nullptr) return;
    // DestroyWindow sends its last messages before it returns; with the pointer cleared they get
    // the default handling and cannot reach pure virtual methods. WM_DESTROY therefore posts no
    // quit on this path, even after QuitOnClose.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void ShellWindow::CreateMainWindow(const wchar_t* className, const wchar_t* title) {
    RegisterMainWindowClass(className, WindowProc);
    window_ = MakeMainWindow(className, title, this);
    dpi_ = WindowDpi(window_);
}

void ShellWindow::Start(HWND helpLabel, HWND report, int clientWidth, int clientHeight) {
    helpLabel_ = helpLabel;
    // From here on messages reach Handle, so the resize below already calls Layout, with the fonts
    // that ApplyDpi has set.
    report_ = report;
    ApplyDpi();
    const SIZE size = WindowSizeFor(window_, Scale(clientWidth), Scale(clientHeight));
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    DragAcceptFiles(window_, TRUE);
}

void ShellWindow::ApplyFonts(std::initializer_list<HWND> controls) {
    font_.Reset(MessageFont(dpi_));
    reportFont_.Reset(ReportFont(ReportFontPixels, dpi_));
    for (HWND control : controls)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    SendMessageW(report_, WM_SETFONT, reinterpret_cast<WPARAM>(reportFont_.Get()), TRUE);
}

LRESULT CALLBACK ShellWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* shell = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Until Start the controls do not exist yet.
    if (shell == nullptr || shell->report_ == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return shell->Handle(message, wParam, lParam);
}

LRESULT ShellWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DROPFILES:
        Dropped(TakeDroppedFiles(reinterpret_cast<HDROP>(wParam)));
        return 0;
    case WM_COMMAND:
        // STN_CLICKED is 0, the same as BN_CLICKED, so the code alone does not tell the label from
        // a button.
        if (reinterpret_cast<HWND>(lParam) == helpLabel_ && HIWORD(wParam) == STN_CLICKED)
            HelpClicked();
        else
            Command(wParam);
        return 0;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == helpLabel_) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_SIZE:
        Layout();
        // Under Wine the moved "( ? )" label kept stale bits of the old surface: all is drawn anew.
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return 0;
    case WM_GETMINMAXINFO: {
        // Taken as pixels of the window as it is, with no Scale here, unlike the client size given
        // to Start.
        const SIZE minimum = MinimumClientSize();
        const SIZE window = WindowSizeFor(window_, minimum.cx, minimum.cy);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {window.cx, window.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        // Set before ApplyDpi, which makes fonts from it; the move to the suggested rectangle
        // comes last, so its WM_SIZE lays out with the new fonts.
        dpi_ = HIWORD(wParam);
        ApplyDpi();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETFOCUS:
        SetFocus(report_);
        return 0;
    case WM_DESTROY:
        if (quitOnClose_) PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace common::win32
