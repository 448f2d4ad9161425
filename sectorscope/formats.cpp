/*
 * Holds the table of known image formats and the two searches through it. An image is matched by
 * its first bytes and a saved report by its detection line, and the first row that fits wins.
 */
#include "formats.h"

#include "dsk/dsk_analysis.h"
#include "dsk/dsk_lines.h"
#include "fdi/fdi_analysis.h"
#include "fdi/fdi_lines.h"
#include "teledisk/td0_analysis.h"
#include "teledisk/td0_lines.h"

namespace sectorscope {

namespace {

bool IsPlainDsk(std::span<const std::uint8_t> head) {
    return dsk::RecogniseDsk(head) == dsk::DskKind::Plain;
}

bool IsExtendedDsk(std::span<const std::uint8_t> head) {
    return dsk::RecogniseDsk(head) == dsk::DskKind::Extended;
}

} // namespace

// Both DSK rows share their analysis and rebuild and differ in their recogniser and lines.
// Teledisk's Rebuild is an empty function, which would throw if called, so check RebuildFrom
// first. The table is static, so the span stays valid.
std::span<const FormatRow> Formats() {
    static const FormatRow rows[] = {
        {fdi::Recognise, fdi::DetectedLine, fdi::RebuildOpening, RebuildData::DumpOrDsk,
         fdi::AnalyzeImage, fdi::RebuildImage},
        {teledisk::Recognise,
         teledisk::DetectedLine,
         teledisk::NotRebuiltLines,
         RebuildData::None,
         AnalyzeTD0,
         {}},
        {IsPlainDsk, dsk::DetectedLine, dsk::RebuildOpening, RebuildData::Dump, dsk::AnalyzeImage,
         dsk::RebuildImage},
        {IsExtendedDsk, dsk::ExtendedDetectedLine, dsk::ExtendedRebuildOpening, RebuildData::Dump,
         dsk::AnalyzeImage, dsk::RebuildImage},
    };
    return rows;
}

const FormatRow* FormatOfImage(std::span<const FormatRow> formats,
                               std::span<const std::uint8_t> head) {
    // By reference, because the address returned must be that of the caller's row and not of a
    // copy.
    for (const auto& row : formats)
        if (row.Recognise(head)) return &row;
    return nullptr;
}

const FormatRow* FormatOfReport(std::span<const FormatRow> formats, std::string_view secondLine) {
    for (const auto& row : formats)
        if (row.DetectedLine == secondLine) return &row;
    return nullptr;
}

} // namespace sectorscope
