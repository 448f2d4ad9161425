#include "console_window.h"

#include "common/shown_name.h"
#include "headwarden/header_reader.h"

namespace headwarden {

ConsoleWindow::ConsoleWindow(common::StreamedReport& report, std::ostream& diagnostics,
                             std::string programName, bool logWanted)
    : report_(report), diagnostics_(diagnostics), programName_(std::move(programName)),
      logWanted_(logWanted) {}

void ConsoleWindow::BeginDrop(const std::string& fileName) {
    currentFile_ = fileName;
    // The log never replaces the image read.
    report_.BeginDrop(fileName, logWanted_ ? LogFileName(fileName) : std::string(), {fileName});
}

void ConsoleWindow::Diagnose(std::string_view kind, std::string_view text) {
    diagnostics_ << programName_ << ": " << common::ShownName(currentFile_) << ": " << kind
                 << common::ShownName(text) << '\n';
}

void ConsoleWindow::ShowMessage(std::string_view text) {
    Diagnose("", text);
}

void ConsoleWindow::ShowError(std::string_view text) {
    Diagnose("error: ", common::WithoutFileName(text, currentFile_));
}

} // namespace headwarden
