// The window operations as a console provides them: the report is kept in
// memory and printed when the operation returns; messages never wait.
#pragma once

#include <ostream>
#include <string>

#include "common/report_text.h"
#include "sectorscope/window_ops.h"

namespace sectorscope {

class ConsoleWindow : public WindowOps {
  public:
    ConsoleWindow(std::ostream& diagnostics, std::string programName, bool dumpWanted,
                  bool logWanted);

    void SetCurrentFile(std::string fileName) { currentFile_ = std::move(fileName); }
    const common::ReportBuffer& Report() const { return report_; }

    void ClearReport() override { report_.Clear(); }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void SetStatusText(std::string_view) override {}
    void SetStatusHint(std::string_view) override {}
    void RedrawStatusBar() override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetProgressMin(std::int32_t) override {}
    void SetProgressMax(std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    void SaveReport(const std::string& fileName) override;
    bool IsDumpWanted() const override { return dumpWanted_; }
    bool IsLogWanted() const override { return logWanted_; }
    void SetDumpWanted(bool wanted) override { dumpWanted_ = wanted; }
    void SetLogWanted(bool wanted) override { logWanted_ = wanted; }
    void MoveCaret(std::int64_t) override {}

  private:
    std::ostream& diagnostics_;
    std::string programName_;
    std::string currentFile_;
    bool dumpWanted_;
    bool logWanted_;
    common::ReportBuffer report_;
};

} // namespace sectorscope
