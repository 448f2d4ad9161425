// The single entry of the analyser: a dropped (or named) file is checked,
// detected and handed to its format's analyser or rebuild.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drop_context.h"

namespace sectorscope {

using Analyzer = std::function<void(DropContext&)>;

struct Analyzers {
    Analyzer FDI;
    Analyzer DSK;
    Analyzer TD0;
};

const Analyzers& DefaultAnalyzers();

inline constexpr std::int64_t MinimumImageSize = 34;

DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         const Analyzers& analyzers = DefaultAnalyzers());

} // namespace sectorscope
