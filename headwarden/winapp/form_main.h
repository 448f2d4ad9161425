// The header reader's Win32 window: as thin as its Qt twin. Events go to the core's
// HeaderReader; the transfer reaches the companion through the real Win32 window functions.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "common/report_feed.h"
#include "common/win32/files_pane.h"
#include "common/win32/report_view_control.h"
#include "common/win32/shell_window.h"
#include "headwarden/disk_files.h"
#include "headwarden/header_reader.h"
#include "headwarden/window_ops.h"

namespace headwarden::winapp {

class TFormMain : public common::win32::ShellWindow, public WindowOps {
  public:
    // Created hidden where the system puts new windows; texts in the user's language.
    explicit TFormMain(Texts texts = EnglishTexts());

    // `arguments` without the program's name.
    void FormCreate(const std::vector<std::string>& arguments);
    void FormDropFiles(const std::vector<std::string>& FileNames);
    void Label2Click();
    void ButtonCopy2KalinorClick();
    const common::ReportBuffer& Report() const { return feed_.Report(); }
    const DiskParams& Params() const { return reader_.Params(); }

    // The files of the last drop go with its report.
    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void TakeBackLines(std::size_t count) override;
    void SaveReport(const std::string& fileName, const std::string& input) override;
    bool IsLogWanted() const override;
    void SetLogWanted(bool wanted) override;
    void SetCopyButtonEnabled(bool enabled) override;
    void SetCopyButtonVisible(bool visible) override;
    void ShowFileName(std::string_view name) override;
    void MoveCaretToStart() override;
    void MoveCaretToEnd() override;
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND CheckBox1 = nullptr; // the log (in sectorscope CheckBox1 is the dump, CheckBox2 the log)
    HWND ButtonCopy2Kalinor = nullptr;
    HWND Memo1 = nullptr;
    HWND ButtonHint = nullptr; // the button's hint
    HWND FilesShown = nullptr; // the check box that shows the files

    common::win32::FilesPane& Files() { return files_; }
    const common::win32::FilesPane& Files() const { return files_; }
    // Where the choice to show the files is kept between runs.
    static constexpr const wchar_t* SettingsKey = L"Software\\Headwarden";
    static constexpr const wchar_t* FilesShownValue = L"FilesShown";
    HWND HelpHint = nullptr; // the hint of "( ? )"
    // The file's name under the report, as the analyser's window shows it.
    HWND StatusBar1 = nullptr;
    HWND StatusHint = nullptr;

  private:
    void Layout() override;
    SIZE MinimumClientSize() const override;
    void Dropped(const std::vector<std::string>& names) override { FormDropFiles(names); }
    void FilesShownClicked();
    // The files of the last drop's disk, read when the pane shows.
    void ShowFiles();
    void HelpClicked() override { Label2Click(); }
    void Command(WPARAM command) override;
    void ApplyDpi() override;
    void ShowBox(std::string_view text, UINT icon);
    void ShowElidedName();

    common::win32::ReportViewControl memo_;
    common::win32::FilesPane files_;
    // The last drop, whose files the pane shows; the pane's volume points into disk_.
    std::string droppedFile_;
    DropResult dropped_;
    std::unique_ptr<DiskFiles> disk_;
    // The window's height before the files made it higher, and the height that gave.
    int lowHeight_ = 0;
    int heightenedTo_ = -1;
    common::ReportFeed feed_{memo_};
    std::unique_ptr<WindowSystem> windowSystem_ = MakePlatformWindowSystem();
    WindowSystemCompanion companion_{*windowSystem_};
    HeaderReader reader_;
    std::wstring fileName_;
};

} // namespace headwarden::winapp
