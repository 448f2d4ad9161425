#include "console_window.h"

namespace sectorscope {

ConsoleWindow::ConsoleWindow(std::ostream& diagnostics, std::string programName, bool dumpWanted,
                             bool logWanted)
    : diagnostics_(diagnostics), programName_(std::move(programName)), dumpWanted_(dumpWanted),
      logWanted_(logWanted) {}

void ConsoleWindow::ShowMessage(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": " << text << '\n';
}

void ConsoleWindow::ShowError(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": error: " << text << '\n';
}

void ConsoleWindow::SaveReport(const std::string& fileName) {
    common::SaveLines(fileName, report_);
}

} // namespace sectorscope
