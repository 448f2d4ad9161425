// The analyser's formats with stand-ins for their entries: a test sees which format a drop
// reached and what the dispatcher handed it, and everything else of a row stays real.
#pragma once

#include <vector>

#include "sectorscope/fdi/fdi_lines.h"
#include "sectorscope/formats.h"
#include "sectorscope/teledisk/td0_lines.h"

namespace sectorscope::testing {

// The rows of Formats() with each format's analysis, and its rebuild where it has one, run by
// `fdi`, `dsk` (plain and extended) or `td0`.
inline std::vector<FormatRow> StandInFormats(const FormatEntry& fdi, const FormatEntry& dsk,
                                             const FormatEntry& td0) {
    std::vector<FormatRow> rows(Formats().begin(), Formats().end());
    for (FormatRow& row : rows) {
        const FormatEntry& entry = row.DetectedLine == fdi::DetectedLine        ? fdi
                                   : row.DetectedLine == teledisk::DetectedLine ? td0
                                                                                : dsk;
        row.Analyse = entry;
        if (row.Rebuild) row.Rebuild = entry;
    }
    return rows;
}

} // namespace sectorscope::testing
