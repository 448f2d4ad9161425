// The file system on an analysed disk: its volume made from the disk model's sectors and
// bytes, and the catalogue of the first file system that recognises it.
#pragma once

#include <string>

#include "common/files/catalogue.h"
#include "sectorscope/disk_model.h"

namespace sectorscope::files {

struct FileOptions {
    // A cpmtools diskdefs file and the name of the definition in it to read CP/M by;
    // empty: the layout is recognised from the disk itself.
    std::string DiskdefsFile;
    std::string DiskdefName;
};

// The model's tracks and sectors with their bytes (empty where the model holds none: see
// DiskModel::HasData). The volume points into the model: it lives no longer than the model.
common::files::Volume VolumeOf(const DiskModel& disk);

// The first file system that recognises the volume; System empty when none does.
common::files::Catalogue ReadCatalogue(const common::files::Volume& volume,
                                       const FileOptions& options);

} // namespace sectorscope::files
