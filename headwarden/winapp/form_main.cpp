#include "form_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "control_ids.h"
#include "headwarden/texts.h"

namespace headwarden::winapp {

namespace {

using namespace common::win32;

// Sizes at 96 DPI, as the Qt window has them.
constexpr int ClientWidth = 340;
constexpr int ClientHeight = 390;
constexpr int Spacing = 6;
constexpr int ButtonSize = 18;
constexpr int ReportLinesAtLeast = 4;
constexpr int StatusBarHeight = 22;

} // namespace

TFormMain::TFormMain(Texts texts) : reader_(*this, companion_, std::move(texts)) {
    CreateMainWindow(WindowClass, L"Headwarden");
    const HWND window = Handle();
    Label1 = MakeControl(window, L"STATIC", L"Drop Image file to window", WS_VISIBLE | SS_NOPREFIX,
                         IdLabel1);
    Label2 = MakeControl(window, L"STATIC", L"( ? )", WS_VISIBLE | SS_NOTIFY, IdLabel2);
    CheckBox1 = MakeControl(window, L"BUTTON", L"Save log to file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox1);
    // Hidden and disabled until the companion is there.
    ButtonCopy2Kalinor =
        MakeControl(window, L"BUTTON", L"", WS_TABSTOP | WS_DISABLED, IdButtonCopy2Kalinor);
    Memo1 = memo_.Create(window, IdMemo1);
    StatusBar1 =
        MakeControl(window, STATUSCLASSNAMEW, L"",
                    WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, IdStatusBar1);
    ButtonHint = MakeHint(window, ButtonCopy2Kalinor);
    SetHint(ButtonHint, ButtonCopy2Kalinor, L"Copy DPH, DPB parameters to Kalinor");
    HelpHint = MakeHint(window, Label2);
    SetHint(HelpHint, Label2, ShownText(HelpLabelHint));
    StatusHint = MakeHint(window, StatusBar1);
    Start(Label2, Memo1, ClientWidth, ClientHeight);
}

void TFormMain::ApplyDpi() {
    ApplyFonts({Label1, Label2, CheckBox1, StatusBar1});
    Layout();
}

void TFormMain::Layout() {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right;
    const int gap = Scale(Spacing);
    const int row = PlaceTopLabels(Label1, Label2, width, gap) + gap;
    const SIZE box = CheckBoxSize(CheckBox1, Dpi());
    const int button = Scale(ButtonSize);
    const int rowHeight = std::max<int>(box.cy, button);
    Place(CheckBox1, gap, row + (rowHeight - box.cy) / 2, box.cx, box.cy);
    Place(ButtonCopy2Kalinor, width - gap - button, row + (rowHeight - button) / 2, button, button);
    const int memoTop = row + rowHeight + gap;
    const int statusHeight = Scale(StatusBarHeight);
    const int statusTop = client.bottom - statusHeight;
    Place(StatusBar1, 0, statusTop, width, statusHeight);
    Place(Memo1, gap, memoTop, width - 2 * gap, statusTop - memoTop);
    ShowElidedName();
}

// Below this the labels, or the check box and the button, would overlap.
SIZE TFormMain::MinimumClientSize() const {
    const int gap = Scale(Spacing);
    const int labels = TopLabelsWidth(Label1, Label2, gap);
    const SIZE box = CheckBoxSize(CheckBox1, Dpi());
    const int boxRow = box.cx + Scale(ButtonSize) + gap;
    RECT memo{};
    GetWindowRect(Memo1, &memo);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&memo), 2);
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, boxRow + 2 * gap), memo.top + lines + Scale(StatusBarHeight)};
}

void TFormMain::Command(WPARAM command) {
    if (LOWORD(command) == IdButtonCopy2Kalinor && HIWORD(command) == BN_CLICKED)
        ButtonCopy2KalinorClick();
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

void TFormMain::TakeBackLines(std::size_t count) {
    feed_.TakeBack(count);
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

void TFormMain::ShowFileName(std::string_view name) {
    fileName_ = ShownText(name);
    SetHint(StatusHint, StatusBar1, fileName_);
    ShowElidedName();
}

// The hint keeps the whole name.
void TFormMain::ShowElidedName() {
    RECT client{};
    GetClientRect(StatusBar1, &client);
    const int width = client.right - Scale(Spacing) - GetSystemMetrics(SM_CXVSCROLL);
    const std::wstring shown = ElidedText(StatusBar1, fileName_, std::max(width, 1));
    SendMessageW(StatusBar1, SB_SETTEXTW, 0 | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(shown.c_str()));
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
    CentredMessageBox(Handle(), ShownText(text), L"Headwarden", MB_OK | icon);
}

} // namespace headwarden::winapp
