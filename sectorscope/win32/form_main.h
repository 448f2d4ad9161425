// The analyser's Win32 window: as thin as its Qt twin. The core's FormWindow handles the
// events and the report; this adds the controls, the status bar, the progress bar and boxes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/win32/files_pane.h"
#include "common/win32/report_view_control.h"
#include "common/win32/shell_window.h"
#include "map_pane.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/shell/form_window.h"

namespace sectorscope::win32 {

class TFormMain : public common::win32::ShellWindow, public FormWindow {
  public:
    // Created hidden and centred on the screen; `helpText` in the user's language.
    explicit TFormMain(std::string helpText, std::span<const FormatRow> formats = Formats());

    void SetStatusText(std::string_view text) override;
    void SetStatusHint(std::string_view text) override;
    void RedrawStatusBar() override;
    void ShowProgress() override;
    void HideProgress() override;
    void SetProgressMin(std::int32_t value) override;
    void SetProgressMax(std::int32_t value) override;
    void SetProgressPosition(std::int32_t value) override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    bool IsDumpWanted() const override;
    // While the files pane shows, drops keep their sectors' bytes to read the files from.
    bool IsSectorDataWanted() const override;
    bool IsLogWanted() const override;
    void SetDumpWanted(bool wanted) override;
    void SetLogWanted(bool wanted) override;

    // As the core's, and the command line's file gets its map as a drop does.
    void FormCreate(const std::vector<std::string>& arguments);
    // "Save as...": the image of the last complete analysis in the format the dialog chooses.
    void Button1Click();

    // Asks where to save: the name proposed in, the name chosen (empty: cancelled) out, with the
    // filter chosen as its index into SaveAsFilters(). A save dialog; tests answer here.
    std::function<std::string(const std::string& proposed, std::size_t& filter)> SaveDialog;

    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND CheckBox2 = nullptr; // the log (headwarden's log box is its CheckBox1)
    HWND CheckBox1 = nullptr; // the dump
    HWND Memo1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND StatusHint = nullptr; // the status bar's hint
    HWND HelpHint = nullptr;   // the hint of "( ? )"
    HWND MapShown = nullptr;   // the check box that shows the map
    HWND MapView = nullptr;
    HWND FilesShown = nullptr; // the check box that shows the files
    HWND Button1 = nullptr;    // "Save as..."

    const MapPane& Map() const { return map_; }
    common::win32::FilesPane& Files() { return files_; }
    const common::win32::FilesPane& Files() const { return files_; }
    const common::win32::ReportViewControl& ReportView() const { return memo_; }
    // Where the choice to show the map is kept between runs.
    static constexpr const wchar_t* SettingsKey = L"Software\\Sectorscope";
    static constexpr const wchar_t* MapShownValue = L"MapShown";
    static constexpr const wchar_t* FilesShownValue = L"FilesShown";

  private:
    void Layout() override;
    SIZE MinimumClientSize() const override;
    void Dropped(const std::vector<std::string>& names) override;
    void HelpClicked() override;
    // The map of a handled drop; an ignored one leaves the last map.
    void ShowMap(DropResult result, DiskModel before);
    void Command(WPARAM wParam) override;
    void MapShownClicked();
    void FilesShownClicked();
    // The files of the map's disk, read now when the pane shows.
    void ShowFiles();
    // A file chosen in the list leads the map and the report to it.
    void FileSelected(std::size_t file, bool byUser);
    void EnableSaveAs();
    int SaveAsWidth() const;
    bool MapWanted() const;
    bool PaneShown() const;
    // The map's sector on the report's line, framed.
    void MarkLine(std::size_t line);
    void ApplyDpi() override;
    void ShowStatusText();
    void RepaintProgress();
    void ShowBox(std::string_view text, UINT icon);

    common::win32::ReportViewControl memo_;
    MapPane map_;
    common::win32::FilesPane files_;
    // The window's width before the map widened it, and the width that gave.
    int narrowWidth_ = 0;
    int widenedTo_ = -1;
    // The same for the files pane and the window's height.
    int lowHeight_ = 0;
    int heightenedTo_ = -1;
    // The drop's format, for the files pane: a rebuild's disk has no files to read.
    std::string diskFormat_;
    // While a file chosen in the list moves the caret, the caret does not choose back.
    bool followingFile_ = false;
    std::wstring statusText_;
};

} // namespace sectorscope::win32
