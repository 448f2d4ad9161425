#include "formats.h"

#include "dsk/dsk_analysis.h"
#include "dsk/dsk_lines.h"
#include "fdi/fdi_analysis.h"
#include "fdi/fdi_lines.h"
#include "teledisk/td0_analysis.h"
#include "teledisk/td0_lines.h"

namespace sectorscope {

namespace {

constexpr FormatRow Rows[] = {
    {fdi::Recognise, fdi::DetectedLine, fdi::FoundLine, RebuildData::DumpOrDsk, true,
     &Analyzers::FDI},
    {teledisk::Recognise, teledisk::DetectedLine, teledisk::NotRebuiltLine, RebuildData::None,
     false, &Analyzers::TD0},
    {[](std::span<const std::uint8_t> head) {
         return dsk::RecogniseDsk(head) == dsk::DskKind::Plain;
     },
     dsk::DetectedLine, dsk::FoundLine, RebuildData::Dump, false, &Analyzers::DSK},
    {[](std::span<const std::uint8_t> head) {
         return dsk::RecogniseDsk(head) == dsk::DskKind::Extended;
     },
     dsk::ExtendedDetectedLine, dsk::ExtendedFoundLine, RebuildData::Dump, true, &Analyzers::DSK},
};

} // namespace

std::span<const FormatRow> Formats() {
    return Rows;
}

const FormatRow* FormatOfImage(std::span<const std::uint8_t> head) {
    for (const auto& row : Rows)
        if (row.Recognise(head)) return &row;
    return nullptr;
}

const FormatRow* FormatOfReport(std::string_view secondLine) {
    for (const auto& row : Rows)
        if (row.DetectedLine == secondLine) return &row;
    return nullptr;
}

const Analyzers& DefaultAnalyzers() {
    static const Analyzers analyzers{AnalyzeFDI, AnalyzeDSK, AnalyzeTD0};
    return analyzers;
}

} // namespace sectorscope
