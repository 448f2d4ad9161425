/*
 * Creates and places the window's controls and carries events between them and the core. A start
 * argument or a drop goes to reader_, which answers through the WindowOps overrides by clearing
 * and filling the report. Only when it returns is its result kept in dropped_, from which
 * ShowFiles reads the disk for the files pane if the pane is visible. The pane can be switched on
 * later, so the last drop is remembered even while the pane is hidden.
 */
#include "form_main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "common/options.h"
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
// With the files below the values the window grows to this height.
constexpr int FilesHeight = 650;
constexpr int StatusBarHeight = 22;

} // namespace

// reader_ is declared after companion_, so the companion is already built when it is handed over
// here; the order of the members in the class matters.
TFormMain::TFormMain(Texts texts) : reader_(*this, companion_, std::move(texts)) {
    CreateMainWindow(WindowClass, L"Headwarden");
    const HWND window = Handle();
    Label1 = MakeControl(window, L"STATIC", L"Drop Image file to window", WS_VISIBLE | SS_NOPREFIX,
                         IdLabel1);
    // Without SS_NOTIFY a static control reports no clicks to its parent.
    Label2 = MakeControl(window, L"STATIC", L"( ? )", WS_VISIBLE | SS_NOTIFY, IdLabel2);
    CheckBox1 = MakeControl(window, L"BUTTON", L"Save log to file",
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdCheckBox1);
    // Hidden and disabled until the companion is there.
    ButtonCopy2Kalinor =
        MakeControl(window, L"BUTTON", L"", WS_TABSTOP | WS_DISABLED, IdButtonCopy2Kalinor);
    Memo1 = memo_.Create(window, IdMemo1);
    // The two CCS styles stop the status bar from placing itself, which leaves its position to
    // Layout.
    StatusBar1 =
        MakeControl(window, STATUSCLASSNAMEW, L"",
                    WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, IdStatusBar1);
    ButtonHint = MakeHint(window, ButtonCopy2Kalinor);
    SetHint(ButtonHint, ButtonCopy2Kalinor, L"Copy DPH, DPB parameters to Kalinor");
    // Until asked for, the window stays the one people know.
    const bool filesShown = ReadKeptChoice(SettingsKey, FilesShownValue);
    FilesShown = MakeControl(window, L"BUTTON", L"Show files",
                             WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdFilesShown);
    // BM_SETCHECK sends no BN_CLICKED, so FilesShownClicked does not run and the pane's visibility
    // is set by hand below.
    SendMessageW(FilesShown, BM_SETCHECK, filesShown ? BST_CHECKED : BST_UNCHECKED, 0);
    files_.Create(window, IdFilesHead);
    files_.SetVisible(filesShown);
    HelpHint = MakeHint(window, Label2);
    SetHint(HelpHint, Label2, ShownText(HelpLabelHint));
    StatusHint = MakeHint(window, StatusBar1);
    Start(Label2, Memo1, ClientWidth, ClientHeight);
    // Grows by 650 - 390 = 260 at 96 DPI. The new height is read back from the window instead of
    // computed, so that the later comparison holds even if the system limited it.
    if (filesShown) {
        lowHeight_ = WindowHeight(window);
        SetWindowHeight(window, lowHeight_ + Scale(FilesHeight - ClientHeight));
        heightenedTo_ = WindowHeight(window);
    }
}

// Fonts come first, because Layout takes the sizes of labels and check boxes from the controls.
void TFormMain::ApplyDpi() {
    ApplyFonts({Label1, Label2, CheckBox1, StatusBar1, FilesShown, files_.Head, files_.ListView,
                files_.Status, files_.SaveFileButton, files_.SaveAllButton});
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
    // The taller of check box and button sets the row's height and the others are centred in it: a
    // box of 20 beside a button of 27 moves down (27 - 20) / 2 = 3.
    const int rowHeight = std::max<int>(box.cy, button);
    Place(CheckBox1, gap, row + (rowHeight - box.cy) / 2, box.cx, box.cy);
    Place(ButtonCopy2Kalinor, width - gap - button, row + (rowHeight - button) / 2, button, button);
    const SIZE shownBox = CheckBoxSize(FilesShown, Dpi());
    // Ends one gap left of the button: at 96 DPI and a width of 340 its right edge is 340 - 12 -
    // 18 = 310, and the button starts at 316.
    Place(FilesShown, width - 2 * gap - button - shownBox.cx, row + (rowHeight - shownBox.cy) / 2,
          shownBox.cx, shownBox.cy);
    const int memoTop = row + rowHeight + gap;
    const int statusHeight = Scale(StatusBarHeight);
    const int statusTop = client.bottom - statusHeight;
    Place(StatusBar1, 0, statusTop, width, statusHeight);
    const int room = statusTop - memoTop;
    // The files take the lower half below the values.
    if (files_.Visible()) {
        // With a room of 500 and a gap of 6 the files get 494 / 2 - 6 = 241 and the report 500 - 6
        // - 241 - 6 = 247, which leaves one gap between them and one above the status bar.
        const int filesHeight = (room - gap) / 2 - gap;
        const int memoHeight = room - gap - filesHeight - gap;
        Place(Memo1, gap, memoTop, width - 2 * gap, memoHeight);
        files_.Place(gap, memoTop + memoHeight + gap, width - 2 * gap, filesHeight, Dpi());
    } else {
        Place(Memo1, gap, memoTop, width - 2 * gap, room);
    }
    // The status bar may have a new width, so the name is shortened afresh.
    ShowElidedName();
}

// Below this the labels, or the check box and the button, would overlap.
SIZE TFormMain::MinimumClientSize() const {
    const int gap = Scale(Spacing);
    const int labels = TopLabelsWidth(Label1, Label2, gap);
    const SIZE box = CheckBoxSize(CheckBox1, Dpi());
    // Two gaps lie between the three controls; the two at the window's edges are added in the
    // result.
    const int boxRow = box.cx + CheckBoxSize(FilesShown, Dpi()).cx + Scale(ButtonSize) + 2 * gap;
    RECT memo{};
    GetWindowRect(Memo1, &memo);
    // Turns the report's screen rectangle into client coordinates. Its top is where Layout last
    // put it, so the height follows the rows above as they are now.
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&memo), 2);
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, boxRow + 2 * gap), memo.top + lines + Scale(StatusBarHeight)};
}

void TFormMain::Command(WPARAM command) {
    if (files_.Command(command)) return;
    if (LOWORD(command) == IdButtonCopy2Kalinor && HIWORD(command) == BN_CLICKED)
        ButtonCopy2KalinorClick();
    if (LOWORD(command) == IdFilesShown && HIWORD(command) == BN_CLICKED) FilesShownClicked();
}

void TFormMain::FilesShownClicked() {
    // An automatic check box has already changed its state when BN_CLICKED arrives.
    const bool shown = SendMessageW(FilesShown, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (shown == files_.Visible()) return;
    KeepChoice(SettingsKey, FilesShownValue, shown);
    files_.SetVisible(shown);
    // The window grows for the pane and, hidden again untouched, is as high as it was.
    RECT client{};
    GetClientRect(Handle(), &client);
    const int height = WindowHeight(Handle());
    if (shown) {
        lowHeight_ = height;
        // Grows only by what is lacking: at 96 DPI a client height of 390 gains 260, one of 700
        // gains nothing.
        SetWindowHeight(Handle(), height + std::max<int>(Scale(FilesHeight) - client.bottom, 0));
        heightenedTo_ = WindowHeight(Handle());
    } else if (height == heightenedTo_) {
        // Reached only if the height is still the one set for the pane; a window resized since
        // then keeps its size.
        SetWindowHeight(Handle(), lowHeight_);
    }
    RECT after{};
    GetClientRect(Handle(), &after);
    // The client height did not change, so no resize makes room for the pane or gives its room
    // back; that is done here.
    if (after.bottom == client.bottom) {
        Layout();
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    if (shown) ShowFiles();
}

void TFormMain::ShowFiles() {
    // A disk already read stays in use when the pane is hidden and shown again; ClearReport drops
    // it, which lets the next one be read.
    if (!files_.Visible() || disk_) return;
    auto found = ReadDropFiles(droppedFile_, dropped_);
    if (found.Disk) {
        disk_ = std::move(found.Disk);
        files_.Show(disk_->Volume(), disk_->Catalogue(), droppedFile_);
    } else if (!found.Note.empty()) {
        files_.ShowNote(found.Note);
    }
}

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    dropped_ = reader_.FormCreate(arguments);
    if (dropped_.Outcome == DropOutcome::Ignored) return;
    droppedFile_ = common::FileArgument(arguments).value_or("");
    ShowFiles();
}

void TFormMain::FormDropFiles(const std::vector<std::string>& FileNames) {
    // Held apart from dropped_ until the outcome is known, since dropped_ still describes the
    // report on view.
    auto result = reader_.FormDropFiles(FileNames);
    // An ignored drop leaves the report, and so its files, as they were.
    if (result.Outcome == DropOutcome::Ignored) return;
    dropped_ = std::move(result);
    droppedFile_ = FileNames.front();
    ShowFiles();
}

void TFormMain::Label2Click() {
    reader_.Label2Click();
}

void TFormMain::ButtonCopy2KalinorClick() {
    reader_.ButtonCopy2KalinorClick();
}

void TFormMain::ClearReport() {
    feed_.Clear();
    // The pane must let go of its volume before disk_, into which it points, is freed.
    files_.Clear();
    disk_.reset();
    dropped_ = {};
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
    // SW_SHOWNA shows the button without activating it.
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
    // Leaves a margin and a scroll bar's width for the size grip; in a very narrow window the
    // result can be negative, hence the lower bound of 1 below.
    const int width = client.right - Scale(Spacing) - GetSystemMetrics(SM_CXVSCROLL);
    const std::wstring shown = ElidedText(StatusBar1, fileName_, std::max(width, 1));
    SendMessageW(StatusBar1, SB_SETTEXTW, 0 | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(shown.c_str()));
}

void TFormMain::MoveCaretToStart() {
    feed_.MoveCaret(0);
}

void TFormMain::MoveCaretToEnd() {
    // Larger than any report's length, so the end need not be worked out here.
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
