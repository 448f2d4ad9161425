// What the analyser's files pane needs of a drop besides the list itself, the same in every
// toolkit: the disk's catalogue read from the bytes the analysis kept, or why there is none,
// and how a file and the report's lines lead to each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files/catalogue.h"
#include "common/files/file_list.h"
#include "sectorscope/disk_model.h"

namespace sectorscope::map {

// The files of an analysed disk. The volume points into the disk model: it lives no longer.
struct DiskFiles {
    // Why no catalogue was read; empty when one was (or where there is no disk at all).
    std::string Note;
    bool Read = false;
    common::files::Volume Volume;
    common::files::Catalogue Catalogue;
};

// `format` is the drop's ("log" for a rebuild). A disk never begun (the help text, a file of
// no known format) has no files and no note.
DiskFiles ReadDiskFiles(const DiskModel& disk, std::string_view format);

// The report line a file leads to: its lead sector's (see LineOfSector); none where the
// image has no sector of it.
std::optional<std::uint32_t> LineOfFile(const DiskModel& disk, const common::files::FileList& list,
                                        std::size_t file);

// The sector a report line is about, for the list to select its owner: the sector's own line.
std::optional<std::uint32_t> SectorOfLine(const DiskModel& disk, std::uint32_t line);

} // namespace sectorscope::map
