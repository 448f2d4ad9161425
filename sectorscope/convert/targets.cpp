/*
 * Keeps the table of target formats and looks rows up by enum value or by command-line word.
 */
#include "targets.h"

#include <array>

namespace sectorscope::convert {

namespace {

constexpr std::array<TargetInfo, 3> TargetRows = {{
    {Target::Edsk, "edsk", "EDSK", ".dsk"},
    {Target::Fdi, "fdi", "FDI", ".fdi"},
    {Target::Raw, "img", "raw image", ".img"},
}};

} // namespace

std::span<const TargetInfo> Targets() {
    return TargetRows;
}

// A value outside the enum gets the first row, EDSK, so the reference returned is always valid.
const TargetInfo& InfoOf(Target target) {
    for (const auto& row : TargetRows)
        if (row.Kind == target) return row;
    return TargetRows.front();
}

std::optional<Target> TargetOfWord(std::string_view word) {
    for (const auto& row : TargetRows)
        if (row.Word == word) return row.Kind;
    return std::nullopt;
}

} // namespace sectorscope::convert
