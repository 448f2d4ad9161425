// The window operations as a console provides them: the report is kept in
// memory and printed when the drop returns; messages never wait.
#pragma once

#include <ostream>
#include <string>

#include "common/report_text.h"
#include "headwarden/window_ops.h"

namespace headwarden {

class ConsoleWindow : public WindowOps {
  public:
    ConsoleWindow(std::ostream& diagnostics, std::string programName, bool logWanted);

    void SetCurrentFile(std::string fileName) { currentFile_ = std::move(fileName); }
    const common::ReportBuffer& Report() const { return report_; }

    void ClearReport() override { report_.Clear(); }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void SaveReport(const std::string& fileName, const std::string& input) override;
    bool IsLogWanted() const override { return logWanted_; }
    void SetLogWanted(bool wanted) override { logWanted_ = wanted; }
    void SetCopyButtonEnabled(bool) override {}
    void SetCopyButtonVisible(bool) override {}
    void MoveCaretToStart() override {}
    void MoveCaretToEnd() override {}
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

  private:
    std::ostream& diagnostics_;
    std::string programName_;
    std::string currentFile_;
    bool logWanted_;
    common::ReportBuffer report_;
};

} // namespace headwarden
