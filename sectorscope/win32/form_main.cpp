#include "form_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "control_ids.h"

namespace sectorscope::win32 {

namespace {

using namespace common::win32;

// Sizes at 96 DPI, as the Qt window has them.
constexpr int ClientWidth = 580;
constexpr int ClientHeight = 380;
constexpr int Spacing = 6;
constexpr int StatusBarHeight = 30;
constexpr int Panel0Width = 150;
constexpr int Panel1Width = 50;
constexpr int ProgressLeft = 155;
constexpr int ProgressRightGap = 24;
constexpr int ProgressTop = 5;
constexpr int ProgressHeight = 20;
constexpr int ReportFontPixels = 13;
constexpr int ReportLinesAtLeast = 4;

} // namespace

TFormMain::TFormMain(std::string helpText, const Analyzers& analyzers)
    : events_(*this, std::move(helpText), analyzers) {
    RegisterMainWindowClass(WindowClass, WindowProc);
    window_ = MakeMainWindow(WindowClass, L"Sectorscope", this);
    CreateControls();
    ApplyDpi(WindowDpi(window_));
    const SIZE size = WindowSizeFor(window_, Scaled(ClientWidth, dpi_), Scaled(ClientHeight, dpi_));
    SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    CentreWindow(window_, nullptr);
    DragAcceptFiles(window_, TRUE);
}

TFormMain::~TFormMain() {
    if (IsWindow(window_)) DestroyWindow(window_);
}

void TFormMain::CreateControls() {
    Label1 = MakeControl(
        window_, L"STATIC",
        L"Drop Image file to window (or log file for FDI or DSK file recovering from .xdi)",
        WS_VISIBLE | SS_NOPREFIX, IdLabel1);
    Label2 = MakeControl(window_, L"STATIC", L"( ? )", WS_VISIBLE | SS_NOTIFY, IdLabel2);
    CheckBox2 = MakeControl(window_, L"BUTTON", L"Save log to file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox2);
    CheckBox1 = MakeControl(window_, L"BUTTON", L"Save data dump in .xdi file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox1);
    // Not wrapped: the edit control lays out long reports far faster without wrapping.
    Memo1 = memo_.Create(window_, IdMemo1, false);
    StatusBar1 =
        MakeControl(window_, STATUSCLASSNAMEW, L"",
                    WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, IdStatusBar1);
    ProgressBar1 = MakeControl(StatusBar1, PROGRESS_CLASSW, L"", 0, IdProgressBar1);
    StatusHint = MakeHint(window_, StatusBar1);
}

void TFormMain::ApplyDpi(int dpi) {
    dpi_ = dpi;
    font_.Reset(MessageFont(dpi));
    reportFont_.Reset(ReportFont(ReportFontPixels, dpi));
    for (HWND control : {Label1, Label2, CheckBox2, CheckBox1, StatusBar1})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(reportFont_.Get()), TRUE);
    const int parts[] = {Scaled(Panel0Width, dpi), Scaled(Panel0Width + Panel1Width, dpi)};
    SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    Layout();
    ShowStatusText();
}

void TFormMain::Layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right;
    const int height = client.bottom;
    const int gap = Scaled(Spacing, dpi_);

    const SIZE label1 = TextSize(Label1);
    const SIZE label2 = TextSize(Label2);
    Place(Label1, (width - label1.cx) / 2, gap, label1.cx, label1.cy);
    Place(Label2, width - gap - label2.cx, gap, label2.cx, label2.cy);
    const SIZE box2 = CheckBoxSize(CheckBox2, dpi_);
    const SIZE box1 = CheckBoxSize(CheckBox1, dpi_);
    const int box2Top = gap + label1.cy + gap;
    Place(CheckBox2, gap, box2Top, box2.cx, box2.cy);
    const int box1Top = box2Top + box2.cy + Scaled(2, dpi_);
    Place(CheckBox1, gap, box1Top, box1.cx, box1.cy);

    const int statusHeight = Scaled(StatusBarHeight, dpi_);
    Place(StatusBar1, 0, height - statusHeight, width, statusHeight);
    const int memoTop = box1Top + box1.cy + gap;
    Place(Memo1, gap, memoTop, width - 2 * gap, height - statusHeight - gap - memoTop);
    const int progressLeft = Scaled(ProgressLeft, dpi_);
    Place(ProgressBar1, progressLeft, Scaled(ProgressTop, dpi_),
          width - progressLeft - Scaled(ProgressRightGap, dpi_), Scaled(ProgressHeight, dpi_));
}

// Below this "( ? )" would cover the centred label, or the report would vanish.
SIZE TFormMain::MinimumClientSize() const {
    const int gap = Scaled(Spacing, dpi_);
    RECT label1{}, label2{}, box1{};
    GetWindowRect(Label1, &label1);
    GetWindowRect(Label2, &label2);
    GetWindowRect(CheckBox1, &box1);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&box1), 2);
    const int labels = (label1.right - label1.left) + 2 * (label2.right - label2.left + gap);
    const int progress = Scaled(ProgressLeft + ProgressRightGap + 50, dpi_);
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, progress) + 2 * gap,
            box1.bottom + gap + lines + gap + Scaled(StatusBarHeight, dpi_)};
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
        ShowStatusText();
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
    events_.FormCreate(arguments);
}

void TFormMain::Label2Click() {
    events_.Label2Click();
}

// Nothing is painted while an operation runs, so the view takes its lines in
// one go when the operation returns, or before a message box shows them.
DropResult TFormMain::FormDropFiles(const std::vector<std::string>& FileNames) {
    common::ReportFeed::Operation operation(feed_);
    return events_.FormDropFiles(FileNames);
}

void TFormMain::ClearReport() {
    feed_.Clear();
}

void TFormMain::AddLine(std::string_view text) {
    feed_.Add(text);
}

void TFormMain::BeginUpdate() {
    feed_.BeginUpdate();
}

void TFormMain::EndUpdate() {
    feed_.EndUpdate();
}

void TFormMain::SetStatusText(std::string_view text) {
    statusText_ = ShownText(text);
    ShowStatusText();
}

// The hint keeps the whole name.
void TFormMain::ShowStatusText() {
    RECT part{};
    SendMessageW(StatusBar1, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    const int width = part.right - part.left - Scaled(Spacing, dpi_);
    const std::wstring shown = ElidedText(StatusBar1, statusText_, width);
    SendMessageW(StatusBar1, SB_SETTEXTW, 0 | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(shown.c_str()));
    SendMessageW(StatusBar1, SB_SETTEXTW, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
}

void TFormMain::SetStatusHint(std::string_view text) {
    SetHint(StatusHint, StatusBar1, ShownText(text));
}

void TFormMain::RedrawStatusBar() {
    UpdateWindow(StatusBar1);
}

void TFormMain::ShowProgress() {
    ShowWindow(ProgressBar1, SW_SHOWNA);
    RepaintProgress();
}

void TFormMain::HideProgress() {
    ShowWindow(ProgressBar1, SW_HIDE);
}

void TFormMain::SetProgressMin(std::int32_t value) {
    const auto max = static_cast<int>(SendMessageW(ProgressBar1, PBM_GETRANGE, FALSE, 0));
    SendMessageW(ProgressBar1, PBM_SETRANGE32, value, max);
    RepaintProgress();
}

void TFormMain::SetProgressMax(std::int32_t value) {
    const auto min = static_cast<int>(SendMessageW(ProgressBar1, PBM_GETRANGE, TRUE, 0));
    SendMessageW(ProgressBar1, PBM_SETRANGE32, min, value);
    RepaintProgress();
}

void TFormMain::SetProgressPosition(std::int32_t value) {
    SendMessageW(ProgressBar1, PBM_SETPOS, value, 0);
    RepaintProgress();
}

// No events are processed while an analysis runs, so the bar is painted at once.
void TFormMain::RepaintProgress() {
    if (IsWindowVisible(ProgressBar1)) UpdateWindow(ProgressBar1);
}

void TFormMain::ShowMessage(std::string_view text) {
    ShowBox(text, MB_ICONINFORMATION);
}

void TFormMain::ShowError(std::string_view text) {
    ShowBox(text, MB_ICONERROR);
}

// The view shows the lines that led to the box while it is up.
void TFormMain::ShowBox(std::string_view text, UINT icon) {
    feed_.Sync();
    CentredMessageBox(window_, ShownText(text), L"Sectorscope", MB_OK | icon);
}

void TFormMain::SaveReport(const std::string& fileName) {
    common::SaveLines(fileName, Report());
}

bool TFormMain::IsDumpWanted() const {
    return SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TFormMain::IsLogWanted() const {
    return SendMessageW(CheckBox2, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFormMain::SetDumpWanted(bool wanted) {
    SendMessageW(CheckBox1, BM_SETCHECK, wanted ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TFormMain::SetLogWanted(bool wanted) {
    SendMessageW(CheckBox2, BM_SETCHECK, wanted ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TFormMain::MoveCaret(std::int64_t characterIndex) {
    feed_.MoveCaret(characterIndex);
}

} // namespace sectorscope::win32
