#include "console_window.h"

#include "common/shown_name.h"
#include "sectorscope/report/analysis_frame.h"

namespace sectorscope {

ConsoleWindow::ConsoleWindow(common::StreamedReport& report, std::ostream& diagnostics,
                             common::ProgressLine* progress, std::string programName,
                             bool dumpWanted, bool logWanted)
    : report_(report), diagnostics_(diagnostics), progress_(progress),
      programName_(std::move(programName)), dumpWanted_(dumpWanted), logWanted_(logWanted) {}

void ConsoleWindow::BeginDrop(const std::string& fileName) {
    currentFile_ = fileName;
    // The log is the one the analysis' tail saves; it never replaces the file read.
    report_.BeginDrop(fileName, logWanted_ ? LogFileName(fileName) : std::string(), {fileName});
}

void ConsoleWindow::Diagnose(std::string_view kind, std::string_view text) {
    if (progress_) progress_->BeforeDiagnostic();
    diagnostics_ << programName_ << ": " << common::ShownName(currentFile_) << ": " << kind
                 << common::ShownName(text) << '\n';
}

void ConsoleWindow::ShowMessage(std::string_view text) {
    Diagnose("", text);
}

void ConsoleWindow::ShowError(std::string_view text) {
    Diagnose("error: ", common::WithoutFileName(text, currentFile_));
}

} // namespace sectorscope
