/*
 * Counts a report's lines and bytes on their way to the window, and checks the range when a saved
 * report's lines are read.
 */
#include "drop_context.h"

#include <algorithm>

namespace sectorscope {

void CountedReport::ClearReport() {
    // bytes_ is kept, so cleared lines still count towards the limit.
    lines_ = 0;
    ForwardingWindow::ClearReport();
}

void CountedReport::AddLine(std::string_view text) {
    const std::uint64_t bytes = text.size() + 2;
    // Testing bytes_ > limit_ first keeps the unsigned subtraction from wrapping; with limit 100
    // and 90 bytes counted, 8 characters fit and 9 throw.
    if (!passed_ && (bytes_ > limit_ || limit_ - bytes_ < bytes)) {
        passed_ = true;
        throw ReportTooLarge();
    }
    bytes_ += bytes;
    ++lines_;
    for (auto at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
        ++lines_;
    ForwardingWindow::AddLine(text);
}

void CountedReport::TakeBackLines(std::size_t count) {
    // Capped so that the unsigned count stops at 0.
    lines_ -= std::min<std::uint64_t>(count, lines_);
    ForwardingWindow::TakeBackLines(count);
}

std::string_view DropContext::LogLine(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= LogLines.Count())
        throw LogError(FileName + ": the report has no line " + std::to_string(index + 1) +
                       " (it ends after line " + std::to_string(LogLines.Count()) + ")");
    return LogLines.Line(static_cast<std::size_t>(index));
}

} // namespace sectorscope
