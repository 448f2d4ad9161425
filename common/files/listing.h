// A catalogue as people and programs read it: the text listing the console tools print,
// and its JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "catalogue.h"

namespace common::files {

// The one line in place of a listing where the disk shows no file system.
inline constexpr std::string_view NoFileSystemLine = "No file system recognised";

// "C/H/R" of a sector as its id gives them: "1/0/5".
std::string SectorPlace(const VolumeSector& sector);

// The file system, label and the disk's facts, one line per file (user or type, size,
// name, attributes, verdict with the troubled sectors), the totals and free space, then
// the warnings.
std::vector<std::string> CatalogueLines(const Volume& volume, const Catalogue& catalogue);

// The same as an object: system (null when none), label, details, free, warnings and
// "entries", each file with its sectors ([c, h, r] in file order, null for bytes the image
// lacks) and its troubled sectors with their report lines (counted from 1).
nlohmann::ordered_json CatalogueJson(const Volume& volume, const Catalogue& catalogue);

} // namespace common::files
