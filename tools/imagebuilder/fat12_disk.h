// FAT12 disks as a PC formats them: 360 KB, 720 KB or 1.44 MB, a boot sector with its
// parameter block, two FATs, the root folder, folders below it, long names and fragments.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plain_disk.h"

namespace imagebuilder {

struct FatFile {
    FatFile() = default;
    FatFile(std::string path_, Bytes data_, std::string longName_ = {}, bool fragmented_ = false,
            std::uint8_t attributes_ = 0x20)
        : path(std::move(path_)), data(std::move(data_)), longName(std::move(longName_)),
          fragmented(fragmented_), attributes(attributes_) {}

    std::string path; // short names: "NAME.EXT" or "FOLDER/NAME.EXT"
    Bytes data;
    // Written as long-name entries before the short one (ASCII).
    std::string longName;
    // Its clusters every other free one, the ones between left to the files after it.
    bool fragmented = false;
    std::uint8_t attributes = 0x20;
};

struct FatDisk {
    int kilobytes = 720; // 360, 720 or 1440
    std::string label;
    bool bootSignature = true;        // 0x55AA at the end of the boot sector
    std::vector<std::string> folders; // "NAME" or "PARENT/NAME", parents first
    std::vector<FatFile> files;
};

// fileSectors names each file by its path, with the sectors its bytes are in.
PlainDisk BuildFat12(const FatDisk& disk);

// Files in the root and in a folder, a long name, a fragmented file, an empty one, a
// hidden system file, a label.
FatDisk SampleFat12(int kilobytes = 720);

// kb=360|720|1440 label=TEXT signature=0|1, and the wrap keys: the sample disk.
Bytes BuildFat12FromParams(const Params& params);

} // namespace imagebuilder
