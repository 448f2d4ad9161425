// The CP/M files of a Korvet disk, read with its header's own values: a plain image as
// the header's tracks and sectors, an FDI image by its sectors and their flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/files/catalogue.h"
#include "headwarden/disk_params.h"
#include "headwarden/header_reader.h"

namespace headwarden {

// Images past this size are not read for their files: no Korvet disk comes near.
inline constexpr std::int64_t MaxDiskFileBytes = std::int64_t{64} << 20;

class DiskFiles {
  public:
    // Throws common::FileError when the file cannot be read or is too large.
    DiskFiles(const std::string& fileName, const DiskParams& params, bool insideFdi);
    DiskFiles(const DiskFiles&) = delete;
    DiskFiles& operator=(const DiskFiles&) = delete;

    const common::files::Volume& Volume() const { return volume_; }
    const common::files::Catalogue& Catalogue() const { return catalogue_; }

  private:
    std::vector<std::uint8_t> bytes_; // the volume points into them
    common::files::Volume volume_;
    common::files::Catalogue catalogue_;
};

// What a window's files pane shows after a drop: the disk's files when its header's checksum
// was right, or why there are none. An ignored drop has neither.
struct DropFiles {
    std::unique_ptr<DiskFiles> Disk;
    std::string Note;
};
DropFiles ReadDropFiles(const std::string& fileName, const DropResult& result);

} // namespace headwarden
