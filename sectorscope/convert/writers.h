// Each target's bytes, made from its plan and the disk's sector data. A sector
// gets its Length: the bytes the image held, zeros past them.
#pragma once

#include <cstdint>
#include <vector>

#include "carry.h"
#include "sectorscope/disk_model.h"

namespace sectorscope::convert {

// Shared with the DSK rebuild: its Disk and Track Information Blocks.
std::vector<std::uint8_t> WriteEdsk(const Plan& plan, const DiskModel& disk);
// Shared with the FDI rebuild: its header records.
std::vector<std::uint8_t> WriteFdi(const Plan& plan, const DiskModel& disk);
std::vector<std::uint8_t> WriteRaw(const Plan& plan, const DiskModel& disk);

} // namespace sectorscope::convert
