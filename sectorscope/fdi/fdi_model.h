// The FDI tracks and sectors as the disk model keeps them, recorded next to
// their report lines by the analysis and by the rebuild.
#pragma once

#include <cstdint>

#include "fdi_format.h"
#include "sectorscope/drop_context.h"

namespace sectorscope::fdi {

void RecordTrack(DropContext& context, std::uint32_t cylinder, std::uint32_t head,
                 std::int64_t position);
// `offset`: where its data begin; the file ends at `fileSize`.
void RecordSector(DropContext& context, const TFDISector& sector, std::int32_t length,
                  std::int64_t offset, std::int64_t fileSize);

// The rebuild writes the headers and the data back to back: each position
// follows from what was recorded before.
void RecordRebuiltTrack(DropContext& context, std::uint32_t cylinder, std::uint32_t head,
                        std::uint16_t extraInfoLength);
void RecordRebuiltSector(DropContext& context, const TFDISector& sector, std::int32_t length,
                         std::uint16_t dataOffset);

} // namespace sectorscope::fdi
