/*
 * Passes the lines of an analysis on to the streamed report and turns its messages into
 * diagnostics. BeginDrop has to come first for each file, since every diagnostic names the file it
 * stored. Lines kept on the side follow the streamed ones as they are added, taken back and
 * cleared.
 */
#include "console_window.h"

#include <algorithm>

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
    lines_.clear();
    // The log is the one the analysis' tail saves; it never replaces the file read.
    report_.BeginDrop(fileName, logWanted_ ? LogFileName(fileName) : std::string(), {fileName});
}

void ConsoleWindow::ClearReport() {
    lines_.clear();
    report_.Clear();
}

void ConsoleWindow::AddLine(std::string_view text) {
    report_.Add(text);
    if (!keepLines_) return;
    // One text may hold several lines, as the model counts them.
    for (std::size_t from = 0;;) {
        const auto end = text.find("\r\n", from);
        // "a\r\nb" is kept as "a" and "b"; a text that ends in "\r\n" also leaves an empty last
        // line, and an empty text counts as one empty line.
        lines_.emplace_back(text.substr(from, end == std::string_view::npos ? end : end - from));
        if (end == std::string_view::npos) break;
        from = end + 2;
    }
}

void ConsoleWindow::TakeBackLines(std::size_t count) {
    report_.TakeBack(count);
    // The smaller count keeps the unsigned subtraction from wrapping: 5 taken back with 3 kept
    // leaves 0. With keeping off there is nothing to shorten.
    lines_.resize(lines_.size() - std::min(count, lines_.size()));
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
