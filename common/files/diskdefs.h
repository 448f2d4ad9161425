// cpmtools' disk definitions ("diskdefs"): the format people already write for the CP/M
// disks no signature tells apart. A definition becomes a CP/M layout the way cpmtools
// derives its disk parameter block from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpm.h"

namespace common::files {

// One definition as written: its keys and values in order, unchecked.
struct Diskdef {
    std::string Name;
    std::string File;
    std::size_t Line = 0; // of "diskdef NAME", counted from 1
    struct Entry {
        std::string Key;
        std::string Value; // the rest of the line, blanks around it removed
        std::size_t Line = 0;
    };
    std::vector<Entry> Entries;
    // Why it cannot be read as a whole (it has no end), with file and line; LayoutOf says it.
    std::string Problem;
};

// Larger files are refused: no real diskdefs file comes near.
inline constexpr std::size_t MaxDiskdefsBytes = 4 << 20;

// The definitions of a diskdefs text ("diskdef NAME" ... "end"; "#" and ";" start a
// comment). `fileName` names it in errors. Throws std::runtime_error naming file and line
// for a key outside any definition or a definition without a name; one without an end
// keeps that as its Problem.
std::vector<Diskdef> ParseDiskdefs(std::string_view text, const std::string& fileName);

// The first definition of that name, as cpmtools takes it; nullptr when there is none.
const Diskdef* FindDiskdef(const std::vector<Diskdef>& diskdefs, std::string_view name);

// The layout cpmtools reads by: seclen, tracks, sectrk, blocksize, maxdir and boottrk (or
// bootsec) required; dirblks, skew or skewtab, offset (bytes, or with K, M, T(racks) or
// S(ectors)), os (2.2, 3, isx, p2dos, zsys) and logicalextents as cpmtools has them;
// "sides alt|outback|outout" for two-sided disks laid out otherwise than side by side in
// turn. Blocks: the tracks after the boot tracks over the block size, numbered in 16 bits
// past 256. Other keys (libdsk:format, ...) are left to other programs. Throws
// std::runtime_error naming file and line for a missing key or a value that cannot be.
CpmLayout LayoutOf(const Diskdef& diskdef);

// The skew table cpmtools makes for "skew N": each next sector N further on, the next
// free one where that is taken.
std::vector<std::uint32_t> SkewTable(std::uint32_t sectors, std::uint32_t skew);

} // namespace common::files
