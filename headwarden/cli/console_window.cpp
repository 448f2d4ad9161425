#include "console_window.h"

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

void ConsoleWindow::ShowMessage(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": " << text << '\n';
}

void ConsoleWindow::ShowError(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": error: " << text << '\n';
}

} // namespace headwarden
