// TR-DOS disks (ZX Spectrum): 16 sectors of 256 bytes a track, the catalogue and the disk
// information on the first track, files one after another from the second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plain_disk.h"

namespace imagebuilder {

struct TrdosFile {
    TrdosFile() = default;
    TrdosFile(std::string name_, char type_, std::uint16_t start_, Bytes data_)
        : name(std::move(name_)), type(type_), start(start_), data(std::move(data_)) {}

    std::string name; // up to 8 characters
    char type = 'C';
    // Code and arrays: the address; other types keep it as given. BASIC: the entry holds
    // the data's length there instead.
    std::uint16_t start = 0;
    // BASIC: the program and its variables; others: the file's bytes.
    Bytes data;
    // BASIC: the program's length without variables (default: all of the data).
    std::optional<std::uint16_t> programLength;
    // BASIC: "80 AA" and this line written after the data.
    std::optional<std::uint16_t> autostart;
    bool deleted = false;
};

struct TrdosDisk {
    std::uint8_t diskType = 0x16; // 0x16..0x19: 80/40 tracks, two/one sides
    std::string label;
    std::vector<TrdosFile> files;
};

// The catalogue names files "name.T" (name without its padding, then the type letter);
// fileSectors uses those names, a deleted one's first letter made "?" as the reader shows it.
PlainDisk BuildTrdos(const TrdosDisk& disk);

// The bytes TR-DOS keeps for the file: BASIC with its autostart mark.
Bytes TrdosStored(const TrdosFile& file);

// A BASIC program with an autostart line, a screen of code, arrays, a sequential file, a
// deleted file and a label.
TrdosDisk SampleTrdos(std::uint8_t diskType = 0x16);

// type=0x16 label=TEXT, and the wrap keys: the sample disk.
Bytes BuildTrdosFromParams(const Params& params);

} // namespace imagebuilder
