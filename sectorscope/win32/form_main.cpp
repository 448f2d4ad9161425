#include "form_main.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>

#include "common/file_layer.h"

#include "control_ids.h"
#include "sectorscope/form_layout.h"
#include "sectorscope/help_text.h"

namespace sectorscope::win32 {

namespace {

using namespace common::win32;
using namespace sectorscope::layout;

// The room the map takes beside the report, at 96 DPI: showing it widens the window so.
constexpr int MapWidth = 460;
// The map's share of the width both take.
constexpr int MapPercent = 45;

bool ReadMapShown() {
    // Until asked for, the window stays the one people know.
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue,
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return false;
    return value != 0;
}

void WriteMapShown(bool shown) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, TFormMain::SettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD value = shown ? 1 : 0;
    RegSetValueExW(key, TFormMain::MapShownValue, 0, REG_DWORD,
                   reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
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
    const bool mapShown = ReadMapShown();
    MapShown = MakeControl(window, L"BUTTON", L"Show disk map",
                           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IdMapShown);
    SendMessageW(MapShown, BM_SETCHECK, mapShown ? BST_CHECKED : BST_UNCHECKED, 0);
    MapView = map_.Create(window, IdMapPane);
    Button1 = MakeControl(window, L"BUTTON", ShownText(convert::SaveAsCaption).c_str(),
                          WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, IdButton1);
    SaveDialog = [this](const std::string& proposed, std::size_t& filter) {
        return AskTargetName(Handle(), proposed, filter);
    };
    ShowWindow(MapView, mapShown ? SW_SHOWNA : SW_HIDE);
    memo_.CaretLineChanged = [this](std::size_t line) { HighlightLine(line); };
    map_.SectorClicked = [this](std::size_t sector) {
        const std::uint32_t line = map::LineOfSector(map_.Disk(), sector);
        if (line != NoLine) memo_.SelectLine(line);
        // A Teledisk record without data leads to its track's line, which is no sector's.
        map_.Highlight(sector);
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
    CentreWindow(window, nullptr);
}

void TFormMain::ApplyDpi() {
    ApplyFonts({Label1, Label2, CheckBox2, CheckBox1, MapShown, Button1, StatusBar1});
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
    Place(MapShown, width - gap - shownBox.cx, box1Top, shownBox.cx, shownBox.cy);
    // The button keeps to the first row of boxes, over the map's.
    const int buttonWidth = TextSize(Button1, ShownText(convert::SaveAsCaption)).cx + Scale(16);
    Place(Button1, width - gap - buttonWidth, box2Top, buttonWidth, box2.cy + Scale(1));

    const int statusHeight = Scale(StatusBarHeight);
    Place(StatusBar1, 0, height - statusHeight, width, statusHeight);
    const int memoTop = box1Top + box1.cy + gap;
    const int bottom = height - statusHeight - gap;
    if (PaneShown()) {
        const int mapWidth = (width - 3 * gap) * MapPercent / 100;
        const int memoWidth = width - 3 * gap - mapWidth;
        Place(Memo1, gap, memoTop, memoWidth, bottom - memoTop);
        Place(MapView, 2 * gap + memoWidth, memoTop, mapWidth, bottom - memoTop);
    } else {
        Place(Memo1, gap, memoTop, width - 2 * gap, bottom - memoTop);
    }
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
    const int button = TextSize(Button1, ShownText(convert::SaveAsCaption)).cx + Scale(16);
    const int labels =
        std::max<int>(TopLabelsWidth(Label1, Label2, gap),
                      CheckBoxSize(CheckBox1, Dpi()).cx +
                          std::max<int>(CheckBoxSize(MapShown, Dpi()).cx, button) + 3 * gap);
    const int progress = Scale(ProgressLeft + ProgressRightGap + 50) + 2 * gap;
    const int lines = ReportLinesAtLeast * TextSize(Memo1, L"").cy + 2 * gap;
    return {std::max(labels, progress), box1.bottom + gap + lines + gap + Scale(StatusBarHeight)};
}

void TFormMain::Dropped(const std::vector<std::string>& names) {
    // Cleared while the analysis runs, as its boxes show the new report; an ignored drop
    // leaves the report, and so its map, as they were.
    DiskModel before = map_.Disk();
    map_.Clear();
    ShowMap(ShowDrop(names), std::move(before));
    EnableSaveAs();
}

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    ShowMap(FormWindow::FormCreate(arguments), {});
    EnableSaveAs();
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
    map_.Show(result.Outcome == DropOutcome::Ignored ? std::move(before) : std::move(result.Disk));
    HighlightLine(memo_.Model().Caret().Line);
}

void TFormMain::HelpClicked() {
    // The help text has no sector lines.
    map_.Clear();
    Label2Click();
}

void TFormMain::Command(WPARAM wParam) {
    if (LOWORD(wParam) == IdMapShown && HIWORD(wParam) == BN_CLICKED) MapShownClicked();
    if (LOWORD(wParam) == IdButton1 && HIWORD(wParam) == BN_CLICKED) Button1Click();
}

bool TFormMain::MapWanted() const {
    return SendMessageW(MapShown, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TFormMain::MapShownClicked() {
    const bool shown = MapWanted();
    if (shown == PaneShown()) return;
    WriteMapShown(shown);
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

void TFormMain::HighlightLine(std::size_t line) {
    if (!map_.HasMap()) return;
    const auto place = map_.Disk().SectorAtLine(static_cast<std::uint32_t>(line));
    map_.Highlight(place ? std::optional<std::size_t>(place->Sector) : std::nullopt);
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
