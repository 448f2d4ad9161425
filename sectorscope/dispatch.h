// The single entry of the analyser: a dropped (or named) file is checked,
// detected and handed to its format's analysis or rebuild.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "drop_context.h"
#include "formats.h"

namespace sectorscope {

inline constexpr std::int64_t MinimumImageSize = 34;

// `formats`: the rows a file is recognised by and run with; tests pass their own.
DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         std::span<const FormatRow> formats = Formats());

} // namespace sectorscope
