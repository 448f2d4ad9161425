// TR-DOS, the ZX Spectrum's disk system: 16 sectors of 256 bytes a track (ids 1 to 16), the
// catalogue in sectors 1 to 8 of the first track and the disk information in sector 9.
// Tracks are numbered over both sides in turn (cylinder * 2 + head on a two-sided disk), and
// a file is a run of sectors counted from the disk's first one.
//
// A file's size: a BASIC program ("B") has its program-and-variables length, then the four
// bytes "80 AA" and the autostart line that TR-DOS keeps after it, when they are there; every
// other file (code "C", arrays "D", sequential "#", any letter) has its length field exactly.
// Neither goes past the sectors the entry gives.
#pragma once

#include <optional>

#include "common/files/catalogue.h"

namespace sectorscope::files {

// nullopt unless the disk information sector shows TR-DOS (its id byte, a disk type, counts
// in range); deleted entries are listed with Deleted set.
std::optional<common::files::Catalogue> ReadTrdos(const common::files::Volume& volume);

} // namespace sectorscope::files
