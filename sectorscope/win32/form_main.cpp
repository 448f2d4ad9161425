#include "form_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "control_ids.h"
#include "sectorscope/form_layout.h"

namespace sectorscope::win32 {

namespace {

using namespace common::win32;
using namespace sectorscope::layout;

} // namespace

TFormMain::TFormMain(std::string helpText, const Analyzers& analyzers)
    : FormWindow(memo_, std::move(helpText), analyzers) {
    CreateMainWindow(WindowClass, L"Sectorscope");
    const HWND window = Handle();
    Label1 = MakeControl(
        window, L"STATIC",
        L"Drop Image file to window (or log file for FDI or DSK file recovering from .xdi)",
        WS_VISIBLE | SS_NOPREFIX, IdLabel1);
    Label2 = MakeControl(window, L"STATIC", L"( ? )", WS_VISIBLE | SS_NOTIFY, IdLabel2);
    CheckBox2 = MakeControl(window, L"BUTTON", L"Save log to file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox2);
    CheckBox1 = MakeControl(window, L"BUTTON", L"Save data dump in .xdi file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox1);
    Memo1 = memo_.Create(window, IdMemo1);
    StatusBar1 =
        MakeControl(window, STATUSCLASSNAMEW, L"",
                    WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, IdStatusBar1);
    ProgressBar1 = MakeControl(StatusBar1, PROGRESS_CLASSW, L"", 0, IdProgressBar1);
    StatusHint = MakeHint(window, StatusBar1);
    Start(Label2, Memo1, ClientWidth, ClientHeight);
    CentreWindow(window, nullptr);
}

void TFormMain::ApplyDpi() {
    ApplyFonts({Label1, Label2, CheckBox2, CheckBox1, StatusBar1});
    const int parts[] = {Scale(Panel0Width), Scale(Panel0Width + Panel1Width)};
    SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    Layout();
}

void TFormMain::Layout() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right;
    const int height = client.bottom;
    const int gap = Scale(Spacing);

    const int box2Top = PlaceTopLabels(Label1, Label2, width, gap) + gap;
    const SIZE box2 = CheckBoxSize(CheckBox2, Dpi());
    const SIZE box1 = CheckBoxSize(CheckBox1, Dpi());
    Place(CheckBox2, gap, box2Top, box2.cx, box2.cy);
    const int box1Top = box2Top + box2.cy + Scale(2);
    Place(CheckBox1, gap, box1Top, box1.cx, box1.cy);

    const int statusHeight = Scale(StatusBarHeight);
    Place(StatusBar1, 0, height - statusHeight, width, statusHeight);
    const int memoTop = box1Top + box1.cy + gap;
    Place(Memo1, gap, memoTop, width - 2 * gap, height - statusHeight - gap - memoTop);
    const int progressLeft = Scale(ProgressLeft);
    Place(ProgressBar1, progressLeft, Scale(ProgressTop),
          width - progressLeft - Scale(ProgressRightGap), Scale(ProgressHeight));
    ShowStatusText();
}

// Below this "( ? )" would cover the centred label, or the report would vanish.
SIZE TFormMain::MinimumClientSize() const {
    const int gap = Scale(Spacing);
    RECT box1{};
    GetWindowRect(CheckBox1, &box1);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&box1), 2);
    const int labels = TopLabelsWidth(Label1, Label2, gap);
    const int progress = Scale(ProgressLeft + ProgressRightGap + 50) + 2 * gap;
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, progress), box1.bottom + gap + lines + gap + Scale(StatusBarHeight)};
}

void TFormMain::SetStatusText(std::string_view text) {
    statusText_ = ShownText(text);
    ShowStatusText();
}

// The hint keeps the whole name.
void TFormMain::ShowStatusText() {
    RECT part{};
    SendMessageW(StatusBar1, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    const int width = part.right - part.left - Scale(Spacing);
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

void TFormMain::ShowBox(std::string_view text, UINT icon) {
    ShowReportNow();
    CentredMessageBox(Handle(), ShownText(text), L"Sectorscope", MB_OK | icon);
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

} // namespace sectorscope::win32
