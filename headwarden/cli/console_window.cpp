#include "console_window.h"

namespace headwarden {

ConsoleWindow::ConsoleWindow(std::ostream& diagnostics, std::string programName, bool logWanted)
    : diagnostics_(diagnostics), programName_(std::move(programName)), logWanted_(logWanted) {}

void ConsoleWindow::SaveReport(const std::string& fileName, const std::string& input) {
    common::SaveLines(fileName, report_, {input});
}

void ConsoleWindow::ShowMessage(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": " << text << '\n';
}

void ConsoleWindow::ShowError(std::string_view text) {
    diagnostics_ << programName_ << ": " << currentFile_ << ": error: " << text << '\n';
}

} // namespace headwarden
