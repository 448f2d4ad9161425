// The image formats the analyser knows, one row each. The dispatcher walks the
// rows to recognise a dropped image by its first bytes and a saved report by
// its second line, the detection line of the format it was made from, and runs
// the row's entry: its analysis, or for a report its rebuild.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "drop_context.h"

namespace sectorscope {

// A format's entry: an analysis or a rebuild of the drop in `context`.
using FormatEntry = std::function<void(DropContext&)>;

// Where a rebuild of the format takes its sector data from.
enum class RebuildData {
    None,      // the format is not rebuilt: the drop stops with RebuildLines' reason
    DumpOrDsk, // the dump, or a raw ".dsk" data file beside the report
    Dump,      // the dump only
};

struct FormatRow {
    // The first bytes of a file (HeaderBytes) are this format's.
    bool (*Recognise)(std::span<const std::uint8_t> head);
    // The analysis' second line; a saved report names its image by it.
    std::string_view DetectedLine;
    // The lines a rebuild opens with, from "... information found. Continue analyze.";
    // for a format that is not rebuilt, the one reason its report stops with.
    std::span<const std::string_view> RebuildLines;
    RebuildData RebuildFrom;
    FormatEntry Analyse;
    // Empty when the format is not rebuilt.
    FormatEntry Rebuild;
};

// The formats in the order their signatures are tried.
std::span<const FormatRow> Formats();
// None for an unknown signature or second line.
const FormatRow* FormatOfImage(std::span<const FormatRow> formats,
                               std::span<const std::uint8_t> head);
const FormatRow* FormatOfReport(std::span<const FormatRow> formats, std::string_view secondLine);

} // namespace sectorscope
