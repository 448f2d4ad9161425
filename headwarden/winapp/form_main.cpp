#include "form_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "control_ids.h"

namespace headwarden::winapp {

namespace {

using namespace common::win32;

// Sizes at 96 DPI, as the Qt window has them.
constexpr int ClientWidth = 340;
constexpr int ClientHeight = 390;
constexpr int Spacing = 6;
constexpr int ButtonSize = 18;
constexpr int ReportFontPixels = 13;
constexpr int ReportLinesAtLeast = 4;

} // namespace

TFormMain::TFormMain(Texts texts) : reader_(*this, companion_, std::move(texts)) {
    RegisterMainWindowClass(WindowClass, WindowProc);
    window_ = MakeMainWindow(WindowClass, L"Headwarden", this);
    CreateControls();
    ApplyDpi(WindowDpi(window_));
    const SIZE size = WindowSizeFor(window_, Scaled(ClientWidth, dpi_), Scaled(ClientHeight, dpi_));
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    DragAcceptFiles(window_, TRUE);
}

TFormMain::~TFormMain() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

void TFormMain::CreateControls() {
    Label1 = MakeControl(window_, L"STATIC", L"Drop Image file to window", WS_VISIBLE | SS_NOPREFIX,
                         IdLabel1);
    Label2 = MakeControl(window_, L"STATIC", L"( ? )", WS_VISIBLE | SS_NOTIFY, IdLabel2);
    CheckBox1 = MakeControl(window_, L"BUTTON", L"Save log to file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox1);
    // Hidden and disabled until the companion is there.
    ButtonCopy2Kalinor =
        MakeControl(window_, L"BUTTON", L"", WS_TABSTOP | WS_DISABLED, IdButtonCopy2Kalinor);
    Memo1 = memo_.Create(window_, IdMemo1, false);
    ButtonHint = MakeHint(window_, ButtonCopy2Kalinor);
    SetHint(ButtonHint, ButtonCopy2Kalinor, L"Copy DPH, DPB parameters to Kalinor");
}

void TFormMain::ApplyDpi(int dpi) {
    dpi_ = dpi;
    font_.Reset(MessageFont(dpi));
    reportFont_.Reset(ReportFont(ReportFontPixels, dpi));
    for (HWND control : {Label1, Label2, CheckBox1})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(reportFont_.Get()), TRUE);
    Layout();
}

void TFormMain::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right;
    const int gap = Scaled(Spacing, dpi_);
    const SIZE label1 = TextSize(Label1);
    const SIZE label2 = TextSize(Label2);
    Place(Label1, (width - label1.cx) / 2, gap, label1.cx, label1.cy);
    Place(Label2, width - gap - label2.cx, gap, label2.cx, label2.cy);
    const SIZE box = CheckBoxSize(CheckBox1, dpi_);
    const int button = Scaled(ButtonSize, dpi_);
    const int row = gap + label1.cy + gap;
    const int rowHeight = std::max<int>(box.cy, button);
    Place(CheckBox1, gap, row + (rowHeight - box.cy) / 2, box.cx, box.cy);
    Place(ButtonCopy2Kalinor, width - gap - button, row + (rowHeight - button) / 2, button, button);
    const int memoTop = row + rowHeight + gap;
    Place(Memo1, gap, memoTop, width - 2 * gap, client.bottom - memoTop - gap);
}

// Below this the labels, or the check box and the button, would overlap.
SIZE TFormMain::MinimumClientSize() const {
    const int gap = Scaled(Spacing, dpi_);
    const int labels = TextSize(Label1).cx + 2 * (TextSize(Label2).cx + gap);
    const SIZE box = CheckBoxSize(CheckBox1, dpi_);
    const int boxRow = box.cx + Scaled(ButtonSize, dpi_) + gap;
    RECT memo{};
    GetWindowRect(Memo1, &memo);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&memo), 2);
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, boxRow) + 2 * gap, memo.top + lines + gap};
}

LRESULT CALLBACK TFormMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return form->Handle(message, wParam, lParam);
}

LRESULT TFormMain::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DROPFILES:
        FormDropFiles(TakeDroppedFiles(reinterpret_cast<HDROP>(wParam)));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IdLabel2 && HIWORD(wParam) == STN_CLICKED) Label2Click();
        if (LOWORD(wParam) == IdButtonCopy2Kalinor && HIWORD(wParam) == BN_CLICKED)
            ButtonCopy2KalinorClick();
        return 0;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == Label2) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // A read-only edit asks as a static does; the report stays on the window colour.
        if (reinterpret_cast<HWND>(lParam) == Memo1) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO: {
        const SIZE minimum = MinimumClientSize();
        const SIZE window = WindowSizeFor(window_, minimum.cx, minimum.cy);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {window.cx, window.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SETFOCUS:
        SetFocus(Memo1);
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

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    reader_.FormCreate(arguments);
}

void TFormMain::FormDropFiles(const std::vector<std::string>& FileNames) {
    reader_.FormDropFiles(FileNames);
}

void TFormMain::Label2Click() {
    reader_.Label2Click();
}

void TFormMain::ButtonCopy2KalinorClick() {
    reader_.ButtonCopy2KalinorClick();
}

void TFormMain::ClearReport() {
    feed_.Clear();
}

void TFormMain::AddLine(std::string_view text) {
    feed_.Add(text);
}

void TFormMain::SaveReport(const std::string& fileName, const std::string& input) {
    common::SaveLines(fileName, Report(), {input});
}

bool TFormMain::IsLogWanted() const {
    return SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFormMain::SetLogWanted(bool wanted) {
    SendMessageW(CheckBox1, BM_SETCHECK, wanted ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TFormMain::SetCopyButtonEnabled(bool enabled) {
    EnableWindow(ButtonCopy2Kalinor, enabled);
}

void TFormMain::SetCopyButtonVisible(bool visible) {
    ShowWindow(ButtonCopy2Kalinor, visible ? SW_SHOWNA : SW_HIDE);
}

void TFormMain::MoveCaretToStart() {
    feed_.MoveCaret(0);
}

void TFormMain::MoveCaretToEnd() {
    feed_.MoveCaret(INT64_MAX);
}

void TFormMain::ShowMessage(std::string_view text) {
    ShowBox(text, MB_ICONINFORMATION);
}

void TFormMain::ShowError(std::string_view text) {
    ShowBox(text, MB_ICONERROR);
}

void TFormMain::ShowBox(std::string_view text, UINT icon) {
    CentredMessageBox(window_, ShownText(text), L"Headwarden", MB_OK | icon);
}

} // namespace headwarden::winapp
