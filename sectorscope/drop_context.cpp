#include "drop_context.h"

namespace sectorscope {

std::string_view DropContext::LogLine(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= LogLines.Count())
        throw LogError(FileName + ": the report has no line " + std::to_string(index + 1) +
                       " (it ends after line " + std::to_string(LogLines.Count()) + ")");
    return LogLines.Line(static_cast<std::size_t>(index));
}

} // namespace sectorscope
