// The sectors of an FDI image as a volume, for reading the files of a Korvet disk kept in
// one: ids, sizes, CRC and deleted-data flags, and the bytes of each sector in the data area.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/files/volume.h"

namespace headwarden {

// None when the bytes do not begin with "FDI" or the track headers run past the data
// area's start or the file's end. Sectors past the file's end have fewer bytes or none.
// The volume points into `image`.
std::optional<common::files::Volume> FdiVolume(std::span<const std::uint8_t> image);

} // namespace headwarden
