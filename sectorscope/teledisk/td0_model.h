// The Teledisk tracks and sectors as the disk model keeps them, recorded next
// to their report lines by the analysis.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sectorscope/drop_context.h"
#include "td0_format.h"

namespace sectorscope::teledisk {

// Positions are those in the data area, counted from the file's start as if
// it were stored plainly.
void BeginModel(DropContext& context, const TTD0Header& header);
void RecordTrack(DropContext& context, const TTD0Track& track, std::size_t position);
// A sector record; one with data gets the report line that follows and, once
// its block is expanded, RecordExpanded.
void RecordSector(DropContext& context, const TTD0Sector& sector, std::size_t blockPosition);
void RecordExpanded(DropContext& context, std::int32_t produced);

} // namespace sectorscope::teledisk
