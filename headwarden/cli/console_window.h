// The window operations as a console provides them: report lines are streamed
// to standard output and to the log as they are made; messages never wait.
#pragma once

#include <ostream>
#include <string>

#include "common/console.h"
#include "headwarden/window_ops.h"

namespace headwarden {

class ConsoleWindow : public WindowOps {
  public:
    ConsoleWindow(common::StreamedReport& report, std::ostream& diagnostics,
                  std::string programName, bool logWanted);

    // Before each drop: the file read, whose log the report is kept for.
    void BeginDrop(const std::string& fileName);
    // After it: the lines held back are printed, a log not saved is removed.
    void EndDrop(bool heading) { report_.EndDrop(heading); }

    void ClearReport() override { report_.Clear(); }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void TakeBackLines(std::size_t count) override { report_.TakeBack(count); }
    void SaveReport(const std::string& fileName, const std::string&) override {
        report_.SaveLog(fileName);
    }
    bool IsLogWanted() const override { return logWanted_; }
    void SetLogWanted(bool wanted) override { logWanted_ = wanted; }
    void SetCopyButtonEnabled(bool) override {}
    void SetCopyButtonVisible(bool) override {}
    void ShowFileName(std::string_view) override {}
    void MoveCaretToStart() override {}
    void MoveCaretToEnd() override {}
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;

    // A diagnostic line about the current file on the diagnostics stream.
    void Diagnose(std::string_view kind, std::string_view text);

  private:
    common::StreamedReport& report_;
    std::ostream& diagnostics_;
    std::string programName_;
    std::string currentFile_;
    bool logWanted_;
};

} // namespace headwarden
