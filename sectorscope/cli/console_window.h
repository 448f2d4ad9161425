// The window operations as a console provides them: report lines are streamed
// to standard output and to the log as they are made; messages never wait.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "common/console.h"
#include "sectorscope/window_ops.h"

namespace sectorscope {

class ConsoleWindow : public WindowWithoutBars {
  public:
    // report: where the lines go; progress: erased before a diagnostic (may be null).
    ConsoleWindow(common::StreamedReport& report, std::ostream& diagnostics,
                  common::ProgressLine* progress, std::string programName, bool dumpWanted,
                  bool logWanted);

    // Before each drop: the file handled, whose log the report is kept for.
    void BeginDrop(const std::string& fileName);
    // After it: the lines held back are printed, a log not saved is removed.
    void EndDrop(bool heading) { report_.EndDrop(heading); }

    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void TakeBackLines(std::size_t count) override;
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void ShowMessage(std::string_view text) override;
    void ShowError(std::string_view text) override;
    void SaveReport(const std::string& fileName) override { report_.SaveLog(fileName); }
    bool IsDumpWanted() const override { return dumpWanted_; }
    bool IsLogWanted() const override { return logWanted_; }
    void SetDumpWanted(bool wanted) override { dumpWanted_ = wanted; }
    void SetLogWanted(bool wanted) override { logWanted_ = wanted; }
    bool IsMapWanted() const override { return mapWanted_; }
    void SetMapWanted(bool wanted) { mapWanted_ = wanted; }
    bool IsSectorDataWanted() const override { return sectorDataWanted_; }
    void SetSectorDataWanted(bool wanted) { sectorDataWanted_ = wanted; }

    // The current drop's report lines are kept too, until the next drop begins.
    void KeepLines(bool keep) { keepLines_ = keep; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // A diagnostic line about the current file on the diagnostics stream.
    void Diagnose(std::string_view kind, std::string_view text);

  private:
    common::StreamedReport& report_;
    std::ostream& diagnostics_;
    common::ProgressLine* progress_;
    std::string programName_;
    std::string currentFile_;
    bool dumpWanted_;
    bool logWanted_;
    bool mapWanted_ = false;
    bool sectorDataWanted_ = false;
    bool keepLines_ = false;
    std::vector<std::string> lines_;
};

} // namespace sectorscope
