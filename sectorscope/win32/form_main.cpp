#include "form_main.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>

#include "common/file_layer.h"

#include "control_ids.h"
#include "sectorscope/help_text.h"
#include "sectorscope/shell/files_pane_model.h"
#include "sectorscope/shell/form_layout.h"

namespace sectorscope::win32 {

namespace {

using namespace common::win32;
using namespace sectorscope::layout;

// The room the map takes beside the report, at 96 DPI: showing it widens the window so.
constexpr int MapWidth = 460;
// The map's share of the width both take.
constexpr int MapPercent = 45;
// Files below the report: the window grows to this height to show both, at 96 DPI.
constexpr int FilesHeight = 640;
// The files' share of the height they take with the report.
constexpr int FilesPercent = 45;

bool ReadShown(const wchar_t* name) {
    return ReadKeptChoice(TFormMain::SettingsKey, name);
}

void WriteShown(const wchar_t* name, bool shown) {
    KeepChoice(TFormMain::SettingsKey, name, shown);
}

// The window's outer width.
int WindowWidth(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame.right - frame.left;
}

// No wider than the screen it is on, unless it fills that screen already.
void SetWindowWidth(HWND window, int width) {
    if (IsZoomed(window)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    width = std::min<int>(width, monitor.rcWork.right - monitor.rcWork.left);
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, width, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The system's save dialog over the three formats.
std::string AskTargetName(HWND owner, const std::string& proposed, std::size_t& filter) {
    std::wstring filters;
    for (const auto& row : convert::SaveAsFilters()) {
        filters += ShownText(row.Title) + L'\0';
        filters += ShownText(row.Pattern) + L'\0';
    }
    std::wstring name = common::ToPath(proposed).wstring();
    name.resize(std::max<std::size_t>(name.size() + 1, 32768), L'\0');
    const std::wstring title = ShownText(convert::SaveAsCaption);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return {};
    filter = dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1 : 0;
    return common::FromPath(std::filesystem::path(name.c_str()));
}

} // namespace

TFormMain::TFormMain(std::string helpText, std::span<const FormatRow> formats)
    : FormWindow(memo_, std::move(helpText), formats) {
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
    const bool mapShown = ReadShown(MapShownValue);
    MapShown = MakeControl(window, L"BUTTON", L"Show disk map",
                           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdMapShown);
    SendMessageW(MapShown, BM_SETCHECK, mapShown ? BST_CHECKED : BST_UNCHECKED, 0);
    MapView = map_.Create(window, IdMapPane);
    ShowWindow(MapView, mapShown ? SW_SHOWNA : SW_HIDE);
    const bool filesShown = ReadShown(FilesShownValue);
    FilesShown = MakeControl(window, L"BUTTON", L"Show files",
                             WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdFilesShown);
    SendMessageW(FilesShown, BM_SETCHECK, filesShown ? BST_CHECKED : BST_UNCHECKED, 0);
    files_.Create(window, IdFilesHead);
    // Created last, so that Tab reaches it after the panes, as it acts on all they show.
    Button1 = MakeControl(window, L"BUTTON", ShownText(convert::SaveAsCaption).c_str(),
                          WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, IdButton1);
    SaveDialog = [this](const std::string& proposed, std::size_t& filter) {
        return AskTargetName(Handle(), proposed, filter);
    };
    files_.SetVisible(filesShown);
    files_.SelectionChanged = [this](std::size_t file, bool byUser) { FileSelected(file, byUser); };
    memo_.CaretLineChanged = [this](std::size_t line) {
        MarkLine(line);
        if (followingFile_ || !files_.Visible()) return;
        if (const auto sector = map::SectorOfLine(map_.Disk(), static_cast<std::uint32_t>(line)))
            files_.ShowSector(*sector);
    };
    map_.SectorChosen = [this](std::size_t sector) {
        files_.ShowSector(static_cast<std::uint32_t>(sector));
        const std::uint32_t line = map::LineOfSector(map_.Disk(), sector);
        if (line != NoLine) memo_.SelectLine(line);
        // A Teledisk record without data leads to its track's line, which is no sector's.
        map_.MarkSector(sector);
        SetFocus(Memo1);
    };
    map_.TrackLineChosen = [this](std::uint32_t line) {
        memo_.SelectLine(line);
        SetFocus(Memo1);
    };
    StatusBar1 =
        MakeControl(window, STATUSCLASSNAMEW, L"",
                    WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP, IdStatusBar1);
    ProgressBar1 = MakeControl(StatusBar1, PROGRESS_CLASSW, L"", 0, IdProgressBar1);
    StatusHint = MakeHint(window, StatusBar1);
    HelpHint = MakeHint(window, Label2);
    SetHint(HelpHint, Label2, ShownText(HelpLabelHint));
    Start(Label2, Memo1, ClientWidth, ClientHeight);
    if (mapShown) {
        narrowWidth_ = WindowWidth(window);
        SetWindowWidth(window, narrowWidth_ + Scale(MapWidth));
        widenedTo_ = WindowWidth(window);
    }
    if (filesShown) {
        lowHeight_ = WindowHeight(window);
        RECT client{};
        GetClientRect(window, &client);
        SetWindowHeight(window, lowHeight_ + std::max<int>(Scale(FilesHeight) - client.bottom, 0));
        heightenedTo_ = WindowHeight(window);
    }
    CentreWindow(window, nullptr);
}

void TFormMain::ApplyDpi() {
    ApplyFonts({Label1, Label2, CheckBox2, CheckBox1, MapShown, FilesShown, Button1, StatusBar1,
                files_.Head, files_.ListView, files_.Status, files_.SaveFileButton,
                files_.SaveAllButton});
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
    const SIZE shownBox = CheckBoxSize(MapShown, Dpi());
    // Save as... keeps the right edge beside both rows of boxes: it acts now, on the whole image.
    const int buttonWidth = SaveAsWidth();
    const int buttonHeight = std::max<int>(box2.cy + Scale(1), Scale(23));
    const int rowsMiddle = (box2Top + box1Top + box1.cy) / 2;
    Place(Button1, width - gap - buttonWidth, rowsMiddle - buttonHeight / 2, buttonWidth,
          buttonHeight);
    const SIZE filesBox = CheckBoxSize(FilesShown, Dpi());
    const int boxesLeft = width - 3 * gap - buttonWidth - std::max(shownBox.cx, filesBox.cx);
    Place(MapShown, boxesLeft, box2Top, shownBox.cx, shownBox.cy);
    Place(FilesShown, boxesLeft, box1Top, filesBox.cx, filesBox.cy);

    const int statusHeight = Scale(StatusBarHeight);
    Place(StatusBar1, 0, height - statusHeight, width, statusHeight);
    const int memoTop = box1Top + box1.cy + gap;
    const int bottom = height - statusHeight - gap;
    int memoWidth = width - 2 * gap;
    if (PaneShown()) {
        const int mapWidth = (width - 3 * gap) * MapPercent / 100;
        memoWidth = width - 3 * gap - mapWidth;
        Place(MapView, 2 * gap + memoWidth, memoTop, mapWidth, bottom - memoTop);
    }
    // The files take the lower part of the report's side.
    int memoBottom = bottom;
    if (files_.Visible()) {
        const int filesHeight = (bottom - memoTop - gap) * FilesPercent / 100;
        memoBottom = bottom - gap - filesHeight;
        files_.Place(gap, memoBottom + gap, memoWidth, filesHeight, Dpi());
    }
    Place(Memo1, gap, memoTop, memoWidth, memoBottom - memoTop);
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
    const int saveBoxes =
        std::max(CheckBoxSize(CheckBox1, Dpi()).cx, CheckBoxSize(CheckBox2, Dpi()).cx);
    const int viewBoxes =
        std::max(CheckBoxSize(MapShown, Dpi()).cx, CheckBoxSize(FilesShown, Dpi()).cx);
    const int labels = std::max<int>(TopLabelsWidth(Label1, Label2, gap),
                                     saveBoxes + viewBoxes + SaveAsWidth() + 5 * gap);
    const int progress = Scale(ProgressLeft + ProgressRightGap + 50) + 2 * gap;
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, progress), box1.bottom + gap + lines + gap + Scale(StatusBarHeight)};
}

void TFormMain::Dropped(const std::vector<std::string>& names) {
    // Cleared while the analysis runs, as its boxes show the new report; an ignored drop
    // leaves the report, and so its map, as they were.
    DiskModel before = map_.Disk();
    // The list's volume points into the map's disk: it goes first.
    files_.Clear();
    map_.Clear();
    ShowMap(ShowDrop(names), std::move(before));
    EnableSaveAs();
}

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    ShowMap(FormWindow::FormCreate(arguments), {});
    EnableSaveAs();
}

int TFormMain::SaveAsWidth() const {
    return TextSize(Button1, ShownText(convert::SaveAsCaption)).cx + Scale(16);
}

void TFormMain::EnableSaveAs() {
    EnableWindow(Button1, SavableImage().empty() ? FALSE : TRUE);
}

void TFormMain::Button1Click() {
    if (SavableImage().empty()) return;
    std::size_t filter = 0;
    const std::string proposed = convert::ProposedName(SavableImage(), convert::Target::Edsk);
    std::string name = SaveDialog(proposed, filter);
    if (name.empty()) return;
    const auto& row =
        convert::SaveAsFilters()[std::min(filter, convert::SaveAsFilters().size() - 1)];
    // A name without an extension gets the format's.
    if (common::ExtractFileExt(name).empty())
        name += std::string(convert::InfoOf(row.Kind).Extension);
    SaveAs(row.Kind, name);
}

void TFormMain::ShowMap(DropResult result, DiskModel before) {
    const bool ignored = result.Outcome == DropOutcome::Ignored;
    if (!ignored) diskFormat_ = result.Format;
    map_.SetDisk(ignored ? std::move(before) : std::move(result.Disk));
    MarkLine(memo_.Model().Caret().Line);
    ShowFiles();
}

void TFormMain::ShowFiles() {
    if (!files_.Visible()) return;
    const DiskModel& disk = map_.Disk();
    auto found = map::ReadDiskFiles(disk, diskFormat_);
    if (found.Read)
        files_.Show(std::move(found.Volume), std::move(found.Catalogue), disk.ImageName());
    else if (!found.Note.empty())
        files_.ShowNote(found.Note);
    else
        files_.Clear();
}

void TFormMain::FileSelected(std::size_t file, bool byUser) {
    map_.Outline(files_.List().SectorsOf(file));
    if (!byUser) return;
    const auto line = map::LineOfFile(map_.Disk(), files_.List(), file);
    if (!line || *line >= memo_.Model().LineCount()) return;
    // The list keeps the keyboard: its arrows walk the files while the report follows.
    followingFile_ = true;
    memo_.SelectLine(*line);
    followingFile_ = false;
}

void TFormMain::HelpClicked() {
    // The help text has no sector lines.
    files_.Clear();
    map_.Clear();
    Label2Click();
}

void TFormMain::Command(WPARAM wParam) {
    if (files_.Command(wParam)) return;
    if (LOWORD(wParam) == IdMapShown && HIWORD(wParam) == BN_CLICKED) MapShownClicked();
    if (LOWORD(wParam) == IdFilesShown && HIWORD(wParam) == BN_CLICKED) FilesShownClicked();
    if (LOWORD(wParam) == IdButton1 && HIWORD(wParam) == BN_CLICKED) Button1Click();
}

bool TFormMain::IsSectorDataWanted() const {
    return files_.Visible();
}

void TFormMain::FilesShownClicked() {
    const bool shown = SendMessageW(FilesShown, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (shown == files_.Visible()) return;
    WriteShown(FilesShownValue, shown);
    files_.SetVisible(shown);
    // As the map: the window grows for the pane and, hidden again untouched, is as it was.
    RECT client{};
    GetClientRect(Handle(), &client);
    const int height = WindowHeight(Handle());
    if (shown) {
        lowHeight_ = height;
        SetWindowHeight(Handle(), height + std::max<int>(Scale(FilesHeight) - client.bottom, 0));
        heightenedTo_ = WindowHeight(Handle());
    } else if (height == heightenedTo_) {
        SetWindowHeight(Handle(), lowHeight_);
    }
    RECT after{};
    GetClientRect(Handle(), &after);
    if (after.bottom == client.bottom) {
        Layout();
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    // A disk dropped while the pane was hidden kept no bytes: the pane says so.
    if (shown && !files_.List().HasCatalogue()) ShowFiles();
}

bool TFormMain::MapWanted() const {
    return SendMessageW(MapShown, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFormMain::MapShownClicked() {
    const bool shown = MapWanted();
    if (shown == PaneShown()) return;
    WriteShown(MapShownValue, shown);
    ShowWindow(MapView, shown ? SW_SHOWNA : SW_HIDE);
    // The window makes room for the map and gives it back: hidden again untouched, it is as
    // wide as it was before.
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = WindowWidth(Handle());
    if (shown) {
        narrowWidth_ = width;
        SetWindowWidth(Handle(), width + Scale(MapWidth));
        widenedTo_ = WindowWidth(Handle());
    } else {
        SetWindowWidth(Handle(), width == widenedTo_ ? narrowWidth_ : width - Scale(MapWidth));
    }
    RECT after{};
    GetClientRect(Handle(), &after);
    if (after.right == client.right) {
        Layout();
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// Its own style, not IsWindowVisible: the window itself may not be shown yet.
bool TFormMain::PaneShown() const {
    return (GetWindowLongPtrW(MapView, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TFormMain::MarkLine(std::size_t line) {
    if (!map_.HasMap()) return;
    const auto place = map_.Disk().SectorAtLine(static_cast<std::uint32_t>(line));
    map_.MarkSector(place ? std::optional<std::size_t>(place->Sector) : std::nullopt);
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
