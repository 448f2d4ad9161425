// What a file system on a volume holds: its files, each with the pieces of sectors its
// bytes come from, and the judgement of each file against the sectors' troubles. The
// file-system readers fill it; listings, JSON, the page, the windows and the extraction
// read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "volume.h"

namespace common::files {

// Bytes of one file taken from one sector. Sector is NoSector where the image lacks the
// sector the file system names: those bytes are missing.
struct FilePiece {
    std::uint32_t Sector = NoSector;
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
};

enum class Verdict {
    Intact,     // every byte from a sector without trouble
    Damaged,    // some bytes from a sector with trouble (Troubled names them)
    Incomplete, // some bytes from a block or sector the image does not have
};
// "intact", "damaged", "incomplete"
const char* VerdictWord(Verdict verdict);

struct CatalogueFile {
    // As the file system spells it ("NAME.EXT", "name.C"), bytes above 0x7F and control
    // characters made "?" so that it is safe in a report line; folders joined by "/".
    std::string Name;
    // TR-DOS type letter, FAT "dir" for a folder; empty where the system has none.
    std::string Type;
    // CP/M user number; -1 where the system has none.
    int User = -1;
    // Bytes the file has by its own entry; the pieces add up to it.
    std::uint64_t Size = 0;
    bool Deleted = false;
    bool ReadOnly = false;
    bool System = false;
    bool Hidden = false;
    bool Folder = false;
    // The system's own facts, shown after the name ("start 32768", "first 1/3").
    std::string Details;
    std::vector<FilePiece> Pieces;

    // Filled by Judge.
    Verdict Judgement = Verdict::Intact;
    // Sectors with trouble that hold bytes of it, in file order, each once.
    std::vector<std::uint32_t> Troubled;
    // Bytes the image does not have.
    std::uint64_t MissingBytes = 0;
};

struct Catalogue {
    // "TR-DOS", "CP/M 2.2 (Korvet)", "FAT12", ...; empty: no file system recognised.
    std::string System;
    std::string Label;
    // The disk's own facts, one per entry ("disk type 0x16 (80 tracks, 2 sides)").
    std::vector<std::string> Details;
    // Free space as the file system counts it.
    std::uint64_t FreeBytes = 0;
    // Directory problems: blocks used twice, chains that loop, entries beyond the disk.
    std::vector<std::string> Warnings;
    std::vector<CatalogueFile> Files;
    // Sectors that hold the directory (boot sector, FATs, catalogue).
    std::vector<std::uint32_t> DirectorySectors;

    bool Recognised() const { return !System.empty(); }
};

// Sets each file's verdict, troubled sectors and missing bytes from its pieces.
void Judge(const Volume& volume, Catalogue& catalogue);

// The bytes of a file as the image holds them: missing or short pieces filled with zeros,
// so that what follows keeps its place.
std::vector<std::uint8_t> FileBytes(const Volume& volume, const CatalogueFile& file);

} // namespace common::files
