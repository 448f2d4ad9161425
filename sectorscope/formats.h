// The image formats the analyser knows, one row each. The dispatcher walks the
// rows to recognise a dropped image by its first bytes and a saved report by
// its second line, the detection line of the format it was made from.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dispatch.h"

namespace sectorscope {

// Where a rebuild of the format takes its sector data from.
enum class RebuildData {
    None,      // the format is not rebuilt: RebuildLine says so and the drop stops
    DumpOrDsk, // the dump, or a raw ".dsk" data file beside the report
    Dump,      // the dump only
};

struct FormatRow {
    // The first bytes of a file (HeaderBytes) are this format's.
    bool (*Recognise)(std::span<const std::uint8_t> head);
    // The analysis' second line; a saved report names its image by it.
    std::string_view DetectedLine;
    // The rebuild's first line: "... information found. Continue analyze.", or
    // the reason it stops with when the format is not rebuilt.
    std::string_view RebuildLine;
    RebuildData Rebuild;
    bool EmptyLineBeforeRebuild;
    // The analyser slot that runs the format: its analysis, or for a report its rebuild.
    Analyzer Analyzers::*Run;
};

std::span<const FormatRow> Formats();
// None for an unknown signature or second line.
const FormatRow* FormatOfImage(std::span<const std::uint8_t> head);
const FormatRow* FormatOfReport(std::string_view secondLine);

} // namespace sectorscope
