// The analyser's Win32 window: as thin as its Qt twin. Drops and the command line go to the
// core's FormEvents; the window provides the operations through which the core reports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/report_feed.h"
#include "common/win32/report_edit.h"
#include "common/win32/shell_kit.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/form_events.h"
#include "sectorscope/window_ops.h"

namespace sectorscope::win32 {

class TFormMain : public WindowOps {
  public:
    // Created hidden and centred on the screen; `helpText` in the user's language.
    explicit TFormMain(std::string helpText, const Analyzers& analyzers = DefaultAnalyzers());
    ~TFormMain() override;
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    HWND Handle() const { return window_; }
    // Closing the window ends the event loop (the program's own window).
    void QuitOnClose() { quitOnClose_ = true; }

    // Runs before the window is first shown; `arguments` without the program's name.
    void FormCreate(const std::vector<std::string>& arguments);
    void Label2Click();
    DropResult FormDropFiles(const std::vector<std::string>& FileNames);
    const common::ReportBuffer& Report() const { return feed_.Report(); }

    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void BeginUpdate() override;
    void EndUpdate() override;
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
    void SaveReport(const std::string& fileName) override;
    bool IsDumpWanted() const override;
    bool IsLogWanted() const override;
    void SetDumpWanted(bool wanted) override;
    void SetLogWanted(bool wanted) override;
    void MoveCaret(std::int64_t characterIndex) override;

    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND CheckBox2 = nullptr;
    HWND CheckBox1 = nullptr;
    HWND Memo1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND StatusHint = nullptr; // the status bar's hint

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyDpi(int dpi);
    void Layout();
    SIZE MinimumClientSize() const;
    void ShowStatusText();
    void RepaintProgress();
    void ShowBox(std::string_view text, UINT icon);

    HWND window_ = nullptr;
    int dpi_ = 96;
    common::win32::Font font_;
    common::win32::Font reportFont_;
    common::win32::ReportEdit memo_;
    common::ReportFeed feed_{memo_};
    FormEvents events_;
    std::wstring statusText_;
    bool quitOnClose_ = false;
};

} // namespace sectorscope::win32
