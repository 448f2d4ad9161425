// A catalogue as people and programs read it: the text listing the console tools print
// and extraction saves as files.txt, and its JSON. Every shell shows the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue.h"

namespace common::files {

// The one line in place of a listing where the disk shows no file system.
inline constexpr std::string_view NoFileSystemLine = "No file system recognised";

// Over the files proper: folders and deleted entries are not counted, deleted ones apart.
struct CatalogueTotals {
    std::uint64_t Files = 0;
    std::uint64_t Damaged = 0;
    std::uint64_t Incomplete = 0;
    std::uint64_t Bytes = 0;
    std::uint64_t Deleted = 0;
};
CatalogueTotals TotalsOf(const Catalogue& catalogue);

// A file proper: neither a folder nor a deleted entry.
inline bool IsLiveFile(const CatalogueFile& file) {
    return !file.Folder && !file.Deleted;
}

// "C/H/R" of a sector as its id gives them: "1/0/5".
std::string SectorPlace(const VolumeSector& sector);
// "1/0/5 CRC error (line 35)": the id, the trouble and the report line counted from 1.
std::string TroubledSectorText(const Volume& volume, std::uint32_t index);
// "intact", "damaged: 1/0/5 CRC error (line 35); ...", "incomplete: 256 bytes not in the
// image; ...". Past `shown` sectors the rest are counted, not named.
std::string VerdictText(const Volume& volume, const CatalogueFile& file, std::size_t shown = 16);

// Where each file went when extracted, parallel to the catalogue's files: its path in the
// extraction's folder ("/" between folders), or empty when it was not written, with why.
struct SavedFile {
    std::string Path;
    std::string NotWritten;
};

// The listing: file system, label, the disk's facts a line each, one line per file (name, type or
// user, size in bytes, attributes, the system's facts, verdict, and where it was saved when
// `saved` is given), the totals and free space, then the warnings. A disk without a file
// system is NoFileSystemLine alone.
std::vector<std::string> CatalogueLines(const Volume& volume, const Catalogue& catalogue,
                                        const std::vector<SavedFile>& saved = {});

// The same as an object: system (null when none), label, details, free, warnings, totals,
// and "entries", one per file with its sectors ([c, h, r] in file order, null for bytes
// the image lacks) and its troubled sectors with their report lines (counted from 1).
nlohmann::ordered_json CatalogueJson(const Volume& volume, const Catalogue& catalogue,
                                     const std::vector<SavedFile>& saved = {});

} // namespace common::files
