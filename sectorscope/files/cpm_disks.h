// CP/M disks recognised from their own bytes: the Korvet header in the first sector, the
// +3/PCW disk specification there, the Amstrad CPC formats by the first sector id of track
// 0; or read by a cpmtools diskdef the user names.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "common/files/catalogue.h"
#include "common/files/cpm.h"

namespace sectorscope::files {

// A Korvet header with a right checksum whose values describe a disk of the volume's
// sector size.
std::optional<common::files::Catalogue> ReadKorvetDisk(const common::files::Volume& volume);

// The layout a +3/PCW disk specification (the first 16 bytes of the first sector) gives;
// none when a byte is out of its range or the disk it describes holds no files.
std::optional<common::files::CpmLayout> Plus3Layout(std::span<const std::uint8_t> spec);
std::optional<common::files::Catalogue> ReadPlus3Disk(const common::files::Volume& volume);

enum class AmstradFormat { Data, System, Ibm };
// The standard parameters: 40 tracks of 512-byte sectors on one side, 1 KB blocks, 64
// directory entries; data: 9 sectors from 0xC1, no reserved track; system: 9 from 0x41,
// 2 reserved tracks; IBM: 8 from 0x01, 1 reserved track.
common::files::CpmLayout AmstradLayout(AmstradFormat format);
// By the lowest id of track 0 (512 bytes), with a directory that looks like CP/M's.
std::optional<common::files::Catalogue> ReadAmstradDisk(const common::files::Volume& volume);

// The named definition of a diskdefs file; an empty file name: ./diskdefs, then
// cpmtools' own /etc/cpmtools/diskdefs. Throws std::runtime_error when the file cannot be
// read, the name is not in it or the definition is malformed.
common::files::Catalogue ReadDiskdefDisk(const common::files::Volume& volume,
                                         const std::string& diskdefsFile, const std::string& name);

} // namespace sectorscope::files
