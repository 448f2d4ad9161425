// The analyser's Win32 window: as thin as its Qt twin. The core's FormWindow handles the
// events and the report; this adds the controls, the status bar, the progress bar and boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/win32/report_view_control.h"
#include "common/win32/shell_window.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/form_window.h"

namespace sectorscope::win32 {

class TFormMain : public common::win32::ShellWindow, public FormWindow {
  public:
    // Created hidden and centred on the screen; `helpText` in the user's language.
    explicit TFormMain(std::string helpText, const Analyzers& analyzers = DefaultAnalyzers());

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
    bool IsLogWanted() const override;
    void SetDumpWanted(bool wanted) override;
    void SetLogWanted(bool wanted) override;

    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND CheckBox2 = nullptr;
    HWND CheckBox1 = nullptr;
    HWND Memo1 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND StatusHint = nullptr; // the status bar's hint

  private:
    void Layout() override;
    SIZE MinimumClientSize() const override;
    void Dropped(const std::vector<std::string>& names) override { FormDropFiles(names); }
    void HelpClicked() override { Label2Click(); }
    void ApplyDpi() override;
    void ShowStatusText();
    void RepaintProgress();
    void ShowBox(std::string_view text, UINT icon);

    common::win32::ReportViewControl memo_;
    std::wstring statusText_;
};

} // namespace sectorscope::win32
