// FAT12, the file system of PC floppy disks: the boot sector's parameter block, the file
// allocation tables, the root folder and the folders below it. Logical sector L lies on track
// L / sectors-per-track (sides in turn) with id 1 + L % sectors-per-track.
//
// Files are listed by their short (8.3) names, folders joined by "/"; a long name, where its
// entries belong to the short one, is given in the file's details. Deleted entries are not
// listed: their clusters may belong to other files by now.
#pragma once

#include <optional>

#include "common/files/catalogue.h"

namespace sectorscope::files {

// nullopt unless the first sector holds a sound FAT12 parameter block (and the boot
// signature 0x55AA or a first FAT byte equal to the media byte).
std::optional<common::files::Catalogue> ReadFat12(const common::files::Volume& volume);

} // namespace sectorscope::files
