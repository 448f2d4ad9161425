/*
 * Reads a CP/M directory from a sector volume and turns it into a catalogue of files, warnings and
 * free space. LayoutProblem must pass first, because the arithmetic after it divides by layout
 * values and indexes tables with them. Places maps 128-byte records to sectors, ReadDirectory uses
 * it to collect the 32-byte entries, and Reader groups those entries into files and maps their
 * blocks to pieces. Reader's block ownership table is shared by all files, so the order in which
 * they are read decides who gets a disputed block. Judge then rates the files from their pieces.
 */
#include "cpm.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>

namespace common::files {

namespace {

constexpr std::uint32_t RecordBytes = 128;
constexpr std::uint32_t EntryBytes = 32;
constexpr std::uint8_t Unused = 0xE5;
constexpr std::uint8_t LabelStatus = 0x20;
constexpr std::uint8_t StampStatus = 0x21;
// Past this many the rest are counted, so that a crafted directory cannot fill memory.
constexpr std::size_t MaxWarnings = 100;

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

// The bits run from the top down: block 0 is bit 7 of Al0 and block 8 is bit 7 of Al1. Al0 = 0xC0
// thus marks blocks 0 and 1. The two bytes cover 16 blocks, so later ones cannot belong to the
// directory.
bool IsDirectoryBlock(const CpmLayout& layout, std::uint32_t block) {
    if (block >= 16) return false;
    return block < 8 ? (layout.Al0 >> (7 - block) & 1) != 0 : (layout.Al1 >> (15 - block) & 1) != 0;
}

std::uint32_t DirectoryBlockCount(const CpmLayout& layout) {
    return static_cast<std::uint32_t>(std::popcount(layout.Al0) + std::popcount(layout.Al1));
}

// Where the layout's logical tracks and sectors lie on this volume.
class Places {
  public:
    // Takes the geometry from the layout where it gives one, and otherwise from the tracks found
    // on the volume. Both arguments are kept by reference and must outlive this object.
    Places(const Volume& volume, const CpmLayout& layout) : volume_(volume), layout_(layout) {
        heads_ = layout.Heads ? layout.Heads : std::max<std::uint32_t>(volume.Heads(), 1);
        std::uint32_t cylinders = 0;
        std::array<std::uint32_t, 256> lowestIds{};
        for (const VolumeTrack& track : volume.Tracks()) {
            cylinders = std::max<std::uint32_t>(cylinders, track.Cylinder + 1u);
            // A track without sectors still counts as a cylinder, but has no lowest id to vote
            // with.
            if (track.SectorCount == 0) continue;
            std::uint8_t lowest = 0xFF;
            for (std::uint32_t i = 0; i < track.SectorCount; ++i)
                lowest = std::min(lowest, volume.Sector(track.FirstSector + i).R);
            ++lowestIds[lowest];
        }
        cylinders_ = layout.Cylinders ? layout.Cylinders : cylinders;
        if (layout.FirstSectorId) {
            firstId_ = *layout.FirstSectorId;
        } else {
            // Of equal counts the lower id: a track whose first sector is lost must not
            // move every other track's sectors by one.
            const auto most = std::max_element(lowestIds.begin(), lowestIds.end());
            // max_element returns the first of equal maxima, which gives the lower id. If one
            // track starts at 1 and another, its first sector lost, at 2, the result is 1. With no
            // sectors at all the top count is 0 and the id falls back to 1.
            firstId_ = *most ? static_cast<std::uint32_t>(most - lowestIds.begin()) : 1;
        }
    }

    // The record counted from block 0.
    std::pair<std::uint32_t, std::uint32_t> Of(std::uint64_t record) const {
        // With Spt 40, ten 512-byte sectors a track and Off 2, record 45 lies on track 2 + 1 = 3,
        // at byte 5 * 128 = 640 of it, so in logical sector 1 at offset 128. LayoutProblem has
        // ruled out a zero Spt or SectorSize.
        const std::uint64_t track = layout_.Off + record / layout_.Spt;
        const std::uint64_t byte = record % layout_.Spt * RecordBytes;
        const std::uint64_t logical = byte / layout_.SectorSize;
        const auto offset = static_cast<std::uint32_t>(byte % layout_.SectorSize);
        // Keeps the index into Skew in range; a layout that passed LayoutProblem has a Spt that
        // fits the track exactly.
        if (logical >= layout_.SectorsPerTrack) return {NoSector, 0};
        const std::uint64_t physical = layout_.Skew.empty() ? logical : layout_.Skew[logical];
        // Skipped sectors are added to the running sector number of the whole disk, not within the
        // track. With ten sectors a track and one skipped, physical sector 9 of track 3 becomes
        // 40, the first sector of track 4. That is why the id and the track are both derived from
        // this sum.
        const std::uint64_t linear =
            track * layout_.SectorsPerTrack + physical + layout_.SkipSectors;
        const std::uint64_t id = firstId_ + linear % layout_.SectorsPerTrack;
        // Tested before the cast to 8 bits, which would otherwise wrap to the id of a different
        // sector.
        if (id > 0xFF) return {NoSector, 0};
        const auto volumeTrack = TrackOf(linear / layout_.SectorsPerTrack);
        if (!volumeTrack) return {NoSector, 0};
        return {volume_.Find(*volumeTrack, static_cast<std::uint8_t>(id)), offset};
    }

  private:
    // Turns a logical track into a cylinder and head. With Alternate sides the head changes
    // fastest: on two heads, track 3 is cylinder 1, head 1. The other orders fill one side before
    // the next.
    std::optional<std::uint32_t> TrackOf(std::uint64_t logical) const {
        std::uint64_t cylinder = logical / heads_;
        std::uint64_t head = logical % heads_;
        if (layout_.Sides != SideOrder::Alternate && heads_ > 1) {
            // Guards the division below: a volume without tracks, under a layout that gives no
            // count, has no cylinders.
            if (cylinders_ == 0) return std::nullopt;
            head = logical / cylinders_;
            cylinder = logical % cylinders_;
            if (head >= heads_) return std::nullopt;
            // On odd heads the tracks run back towards cylinder 0. With 80 cylinders, logical
            // track 80 is head 1, cylinder 79, and track 85 is cylinder 74.
            if (layout_.Sides == SideOrder::OutBack && head % 2 == 1)
                cylinder = cylinders_ - 1 - cylinder;
        }
        // Checked while the values are still 64 bits wide, so the narrowing below cannot turn a
        // far track into a near one.
        if (cylinder > 0xFFFF || head > 0xFFFF) return std::nullopt;
        return volume_.TrackAt(static_cast<std::uint32_t>(cylinder),
                               static_cast<std::uint32_t>(head));
    }

    const Volume& volume_;
    const CpmLayout& layout_;
    std::uint32_t heads_ = 1;
    std::uint32_t cylinders_ = 0;
    std::uint32_t firstId_ = 1;
};

using EntryBytesArray = std::array<std::uint8_t, EntryBytes>;

// Readable stays false for an entry the image lacks. Its Bytes are then all zero, which would pass
// for user 0, so Readable has to be tested before they are used.
struct DirectoryEntry {
    bool Readable = false;
    EntryBytesArray Bytes{};
};

// The entries as the volume holds them, with the sectors they lie in.
struct Directory {
    std::vector<DirectoryEntry> Entries;
    std::vector<std::uint32_t> Sectors;
    // Runs of entries the image lacks, and directory sectors with trouble.
    std::vector<std::string> Problems;
};

// Reads Drm + 1 entries from record 0 onwards, four to a record. Entries keep their index even
// when they cannot be read, so the numbers in warnings match places in the directory.
Directory ReadDirectory(const Volume& volume, const CpmLayout& layout, const Places& places) {
    Directory directory;
    const std::uint32_t count = layout.Drm + 1;
    directory.Entries.resize(count);
    const std::uint32_t perRecord = RecordBytes / EntryBytes;
    std::optional<std::uint32_t> lostFrom;
    // Closes a run of lost entries that ends before the given index, and does nothing when no run
    // is open. A whole run thus gives one message: entries 4 to 7 are reported once, when entry 8
    // is found.
    const auto endLost = [&](std::uint32_t end) {
        if (!lostFrom) return;
        directory.Problems.push_back("directory entries " + Number(*lostFrom) + " to " +
                                     Number(end - 1) + " are not in the image");
        lostFrom.reset();
    };
    for (std::uint32_t record = 0; record * perRecord < count; ++record) {
        const auto [sector, offset] = places.Of(record);
        std::span<const std::uint8_t> data;
        if (sector != NoSector) {
            data = volume.Sector(sector).Data;
            // Several records can share a sector, four of them in one of 512 bytes, so each sector
            // is listed and its trouble reported once.
            if (std::find(directory.Sectors.begin(), directory.Sectors.end(), sector) ==
                directory.Sectors.end()) {
                directory.Sectors.push_back(sector);
                const VolumeSector& s = volume.Sector(sector);
                if (s.Trouble)
                    directory.Problems.push_back("directory sector " + Number(s.C) + "/" +
                                                 Number(s.H) + "/" + Number(s.R) + ": " +
                                                 TroubleText(s.Trouble));
            }
        }
        for (std::uint32_t i = 0; i < perRecord && record * perRecord + i < count; ++i) {
            const std::uint32_t index = record * perRecord + i;
            const std::uint64_t at = std::uint64_t{offset} + i * EntryBytes;
            DirectoryEntry& entry = directory.Entries[index];
            // A missing sector leaves data empty, so its entries are lost here too. A short sector
            // loses just the entries that reach past its end.
            if (at + EntryBytes > data.size()) {
                if (!lostFrom) lostFrom = index;
                continue;
            }
            endLost(index);
            entry.Readable = true;
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), EntryBytes,
                        entry.Bytes.begin());
        }
    }
    // Reports a run that lasts to the directory's end, which no later readable entry would close.
    endLost(count);
    return directory;
}

// Joins the low five bits of byte 12 with the low six bits of byte 14 above them. Values 3 and 1
// give 1 * 32 + 3 = 35, and the largest result is 2047.
std::uint32_t ExtentOf(const EntryBytesArray& bytes) {
    return (std::uint32_t{bytes[14]} & 0x3F) << 5 | (bytes[12] & 0x1F);
}

// Reads one of the block numbers in bytes 16 to 31: eight of two bytes, low byte first, or sixteen
// of one byte. The caller keeps slot below 8 or 16 to match.
std::uint32_t BlockAt(const CpmLayout& layout, const EntryBytesArray& bytes, std::uint32_t slot) {
    if (layout.WideBlocks()) return bytes[16 + 2 * slot] | std::uint32_t{bytes[17 + 2 * slot]} << 8;
    return bytes[16 + slot];
}

// Name bytes as shown: attribute bits dropped, control characters and "/" made "?".
std::string NameText(const EntryBytesArray& bytes, bool& control) {
    const auto part = [&](std::size_t from, std::size_t count) {
        std::string text;
        for (std::size_t i = from; i < from + count; ++i) {
            const char c = static_cast<char>(bytes[i] & 0x7F);
            const bool odd = c < 0x20 || c == 0x7F;
            // The flag is raised but never cleared here, so the caller sets it to false first. A
            // "/" is replaced too, without raising it, because names use "/" to join folders.
            control = control || odd;
            text += odd || c == '/' ? '?' : c;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    const std::string name = part(1, 8);
    const std::string ext = part(9, 3);
    return ext.empty() ? name : name + "." + ext;
}

// Statuses 16 to 31 count as files when a directory is being recognised, except on CP/M 3, where
// they mark passwords. GroupEntries is stricter and takes 0 to 15 as files.
bool IsFileStatus(const CpmLayout& layout, std::uint8_t status) {
    return status < 16 || (status < 32 && !layout.Cpm3);
}

// Builds the catalogue in one Run. The layout must have passed LayoutProblem, since it sizes the
// ownership table and its values are used as divisors. Volume, layout and catalogue are held by
// reference.
class Reader {
  public:
    Reader(const Volume& volume, const CpmLayout& layout, Catalogue& catalogue)
        : volume_(volume), layout_(layout), catalogue_(catalogue), places_(volume, layout),
          owner_(std::size_t{layout.Dsm} + 1, Free) {
        // Directory blocks are claimed before any file is read, so a file entry that names one is
        // caught.
        for (std::uint32_t b = 0; b <= layout.Dsm && b < 16; ++b)
            if (IsDirectoryBlock(layout, b)) owner_[b] = DirectoryOwner;
        for (const VolumeSector& sector : volume.Sectors()) heldBytes_ += sector.Data.size();
    }

    // The steps depend on their order. Files claim blocks first, left-out entries then take just
    // what is still free, and Summarise counts the rest as free space.
    void Run() {
        Directory directory = ReadDirectory(volume_, layout_, places_);
        catalogue_.DirectorySectors = std::move(directory.Sectors);
        for (auto& problem : directory.Problems) Warn(std::move(problem));
        GroupEntries(directory.Entries);
        std::vector<bool> kept(directory.Entries.size(), false);
        for (std::size_t f = 0; f < files_.size(); ++f)
            ReadFile(directory.Entries, files_[f], static_cast<std::uint32_t>(f), kept);
        // Entries left out (a second copy of an extent, a status above 15) still hold
        // their blocks as far as CP/M 2.2 is concerned; CP/M 3 keeps passwords there.
        for (std::size_t e = 0; e < directory.Entries.size(); ++e) {
            const DirectoryEntry& entry = directory.Entries[e];
            const std::uint8_t status = entry.Bytes[0];
            if (kept[e] || !entry.Readable || status == Unused || status == LabelStatus ||
                status == StampStatus || (layout_.Cpm3 && status >= 16))
                continue;
            // Claims without a warning and leaves blocks that already have an owner alone.
            for (std::uint32_t slot = 0; slot < Slots(); ++slot) {
                const std::uint32_t block = BlockAt(layout_, entry.Bytes, slot);
                if (block != 0 && block <= layout_.Dsm && owner_[block] == Free)
                    owner_[block] = LeftOutOwner;
            }
        }
        Summarise(directory.Entries);
        // Added directly, since Warn would only count it once the list is full.
        if (suppressed_)
            catalogue_.Warnings.push_back(Number(suppressed_) + " more problems not listed");
    }

  private:
    // File indexes count up from 0 in the same table, so these three marks sit at the top of the
    // range where no index reaches.
    static constexpr std::uint32_t Free = 0xFFFFFFFF;
    static constexpr std::uint32_t DirectoryOwner = 0xFFFFFFFE;
    static constexpr std::uint32_t LeftOutOwner = 0xFFFFFFFD;

    struct FileEntries {
        std::uint8_t User = 0;
        std::vector<std::uint32_t> Entries; // in directory order
    };

    std::uint32_t Slots() const { return layout_.WideBlocks() ? 8 : 16; }
    std::uint32_t RecordsPerBlock() const { return layout_.Blm + 1u; }
    // With Exm 1 an entry covers two extents, 256 records.
    std::uint32_t RecordsPerEntry() const { return (layout_.Exm + 1u) * 128; }

    void Warn(std::string text) {
        if (catalogue_.Warnings.size() < MaxWarnings)
            catalogue_.Warnings.push_back(std::move(text));
        else
            ++suppressed_;
    }

    // Collects the entries of each file under one key, the user number and the eleven name bytes.
    // Files come out in the order of their first entry, and each gets at least one entry.
    void GroupEntries(const std::vector<DirectoryEntry>& entries) {
        std::map<std::array<std::uint8_t, 12>, std::uint32_t> byName;
        for (std::uint32_t e = 0; e < entries.size(); ++e) {
            const DirectoryEntry& entry = entries[e];
            if (!entry.Readable) continue;
            const std::uint8_t status = entry.Bytes[0];
            if (status == Unused || status == StampStatus) continue;
            if (status == LabelStatus) {
                bool control = false;
                // The first label with a name is kept.
                if (catalogue_.Label.empty()) catalogue_.Label = NameText(entry.Bytes, control);
                continue;
            }
            if (status >= 16 && status < 32 && layout_.Cpm3) continue; // a password
            if (status >= 16) {
                Warn("directory entry " + Number(e) + ": status " + Number(status) +
                     (status < 32 ? " is a user number above 15" : " is no user number") +
                     ", skipped");
                continue;
            }
            std::array<std::uint8_t, 12> key{};
            key[0] = status;
            // The top bits hold attributes, not letters. Left in, two entries of one file with
            // different attributes would become two files.
            for (std::size_t i = 1; i < 12; ++i)
                key[i] = static_cast<std::uint8_t>(entry.Bytes[i] & 0x7F);
            // The index is the one the new file is about to get, so the push_back must follow at
            // once whenever the key was added.
            const auto [it, added] = byName.emplace(key, static_cast<std::uint32_t>(files_.size()));
            if (added) files_.push_back({status, {}});
            files_[it->second].Entries.push_back(e);
        }
    }

    // The records [from, from + count) of a block, as pieces of the sectors they lie in.
    void AddBlockPieces(std::vector<FilePiece>& pieces, std::uint32_t block, std::uint32_t from,
                        std::uint32_t count) {
        // Goes record by record, since skew can put neighbouring sectors apart. With 8 records a
        // block, record 3 of block 5 is record 43 from block 0.
        for (std::uint32_t r = from; r < from + count; ++r) {
            const auto [sector, offset] = places_.Of(std::uint64_t{block} * RecordsPerBlock() + r);
            AddPiece(pieces, {sector, sector == NoSector ? 0 : offset, RecordBytes});
        }
    }

    // Joins a piece to the last one where it continues it. Records at offsets 0, 128, 256 and 384
    // of one sector become a single piece of 512 bytes. Lost pieces join whatever their offsets.
    // Lengths fit 32 bits, as extent 2047 limits a file to 32 MiB.
    static void AddPiece(std::vector<FilePiece>& pieces, const FilePiece& piece) {
        if (!pieces.empty()) {
            FilePiece& last = pieces.back();
            const bool bothLost = last.Sector == NoSector && piece.Sector == NoSector;
            if (bothLost || (last.Sector == piece.Sector &&
                             std::uint64_t{last.Offset} + last.Length == piece.Offset)) {
                last.Length += piece.Length;
                return;
            }
        }
        pieces.push_back(piece);
    }

    std::string Owner(std::uint32_t owner) const {
        return owner < names_.size() ? names_[owner] : "another entry";
    }

    // The records [first, end) of one entry's blocks.
    void ReadEntryRecords(const EntryBytesArray& bytes, const std::string& name, std::uint32_t file,
                          std::uint64_t first, std::uint64_t end, std::uint64_t entryStart,
                          std::vector<FilePiece>& pieces, std::uint64_t& holes) {
        // Takes the records in runs that each stay within one block. With 8 records a block, 12
        // records from the entry's start become 8 from slot 0 and 4 from slot 1.
        const std::uint32_t perBlock = RecordsPerBlock();
        for (std::uint64_t r = first; r < end;) {
            const auto slot = static_cast<std::uint32_t>((r - entryStart) / perBlock);
            const auto inBlock = static_cast<std::uint32_t>((r - entryStart) % perBlock);
            const auto count =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(perBlock - inBlock, end - r));
            r += count;
            const std::uint32_t block = slot < Slots() ? BlockAt(layout_, bytes, slot) : 0;
            const FilePiece lost{NoSector, 0, count * RecordBytes};
            // Block number 0 marks a slot with no block. It adds to holes instead of warning each
            // time, and ReadFile reports the sum once. Each branch adds pieces for all count
            // records, so later bytes keep their place.
            if (block == 0) {
                holes += count;
                AddPiece(pieces, lost);
            } else if (block > layout_.Dsm) {
                Warn(name + ": block " + Number(block) + " is beyond the disk's last block " +
                     Number(layout_.Dsm));
                AddPiece(pieces, lost);
            } else if (owner_[block] == DirectoryOwner) {
                Warn(name + ": block " + Number(block) + " is a directory block");
                AddPiece(pieces, lost);
            } else if (owner_[block] != Free) {
                Warn("block " + Number(block) + " used twice (" + Owner(owner_[block]) + " and " +
                     name + ")");
                AddPiece(pieces, lost);
            } else {
                // Nothing is read twice: the first file to name a block has it.
                owner_[block] = file;
                AddBlockPieces(pieces, block, inBlock, count);
            }
        }
    }

    void ReadFile(const std::vector<DirectoryEntry>& entries, const FileEntries& found,
                  std::uint32_t file, std::vector<bool>& kept) {
        // Exm is a run of low one bits, so its bit count is the shift that drops them. With Exm 1,
        // extents 2 and 3 both give group 1.
        const std::uint32_t shift = static_cast<std::uint32_t>(std::popcount(layout_.Exm));
        // By entry (extent number without the mask's bits), the first in the directory.
        std::map<std::uint32_t, std::uint32_t> byGroup;
        CatalogueFile out;
        bool control = false;
        out.Name = NameText(entries[found.Entries.front()].Bytes, control);
        out.User = found.User;
        // Pushed once per file and in file order, so that names_[file] is this name when Owner
        // looks it up.
        names_.push_back(out.Name);
        // Refers into out, so it must not be used after out is moved into the catalogue.
        const std::string& name = out.Name;
        if (control)
            Warn("directory entry " + Number(found.Entries.front()) + ": the name of " + name +
                 " holds control characters");
        for (const std::uint32_t e : found.Entries) {
            const EntryBytesArray& bytes = entries[e].Bytes;
            if (bytes[12] > 0x1F || bytes[14] > 0x3F)
                Warn(name + ": directory entry " + Number(e) + " has extent bytes " +
                     Number(bytes[12]) + " and " + Number(bytes[14]) + " out of range");
            const std::uint32_t extent = ExtentOf(bytes);
            const auto [it, added] = byGroup.emplace(extent >> shift, e);
            if (!added) {
                Warn(name + ": extent " + Number(extent) + " appears twice, the second skipped");
                // The entry stays unmarked in kept, and Run later marks its blocks as taken.
                continue;
            }
            kept[e] = true;
        }

        // The map is sorted by group, so its first element is the file's lowest extent, wherever
        // that entry lies in the directory. Attributes come from it alone.
        const EntryBytesArray& firstBytes = entries[byGroup.begin()->second].Bytes;
        out.ReadOnly = (firstBytes[9] & 0x80) != 0;
        out.System = (firstBytes[10] & 0x80) != 0;
        if (firstBytes[11] & 0x80) out.Details = "archived";

        const EntryBytesArray& lastBytes = entries[byGroup.rbegin()->second].Bytes;
        const std::uint32_t lastExtent = ExtentOf(lastBytes);
        std::uint32_t lastRecords = lastBytes[15];
        if (lastRecords > 0x80) {
            Warn(name + ": extent " + Number(lastExtent) + " claims " + Number(lastRecords) +
                 " records of at most 128");
            lastRecords = 0x80;
        }
        // The extents before the last are taken as full. With Exm 1, a last entry with extent 3
        // and 16 records gives 3 * 128 + 16 = 400 records.
        std::uint64_t records = std::uint64_t{lastExtent} * 128 + lastRecords;
        // A file holds what its entries hold, and missing entries between them as far as
        // the image goes: a crafted extent number costs no memory, a short image keeps
        // its files' sizes.
        const std::uint64_t diskRecords =
            std::min<std::uint64_t>(std::uint64_t{layout_.Dsm + 1} * RecordsPerBlock(),
                                    heldBytes_ / RecordBytes + byGroup.size() * RecordsPerEntry());
        // An image of 100 KiB holds 800 records. A file with one entry of 128 records can then
        // reach 928 at most, however high its extent number.
        if (records > diskRecords) {
            Warn(name + ": its extents claim " + Number(records * RecordBytes) +
                 " bytes, more than the disk holds; cut to " + Number(diskRecords * RecordBytes));
            records = diskRecords;
        }

        const std::uint64_t perEntry = RecordsPerEntry();
        std::uint64_t covered = 0;
        std::uint64_t holes = 0;
        // covered is the number of records that already have pieces. With Exm 0 and entries for
        // extents 0 and 2, the last holding 10 records, the file has 266: 0 to 127 are read, 128
        // to 255 become a lost piece, and 256 to 265 are read.
        for (auto it = byGroup.begin(); it != byGroup.end() && covered < records; ++it) {
            const std::uint64_t start = std::uint64_t{it->first} * perEntry;
            if (start > covered) {
                // Limited to records, because a cut file may end inside the gap.
                const std::uint64_t gapEnd = std::min(start, records);
                Warn(name + ": extents " + Number(covered / 128) + " to " +
                     Number((gapEnd - 1) / 128) + " missing");
                AddPiece(out.Pieces,
                         {NoSector, 0, static_cast<std::uint32_t>((gapEnd - covered) * 128)});
                covered = gapEnd;
                if (covered >= records) break;
            }
            const EntryBytesArray& bytes = entries[it->second].Bytes;
            const std::uint64_t end = std::min(start + perEntry, records);
            const auto next = std::next(it);
            // Only the last entry may be partly filled. An earlier one that is not gets a warning
            // but is still read to its full span, so later records keep their offsets.
            if (next != byGroup.end()) {
                const std::uint32_t extent = ExtentOf(bytes);
                const std::uint64_t held = std::uint64_t{extent} * 128 + bytes[15];
                if (held < start + perEntry)
                    Warn(name + ": extent " + Number(extent) + " is not full but extent " +
                         Number(ExtentOf(entries[next->second].Bytes)) + " follows");
            }
            ReadEntryRecords(bytes, name, file, covered, end, start, out.Pieces, holes);
            covered = end;
        }
        if (holes) Warn(name + ": " + Number(holes * RecordBytes) + " bytes lie in no block");
        // Counted from the records given pieces, so Size equals the sum of their lengths and is a
        // multiple of 128. A file of no records gets size 0 and no pieces.
        out.Size = covered * RecordBytes;
        catalogue_.Files.push_back(std::move(out));
    }

    // Needs the final ownership table: a block counts as free when neither the directory, a file
    // nor a left-out entry has claimed it. Labels and time stamps count among the entries in use.
    void Summarise(const std::vector<DirectoryEntry>& entries) {
        const std::uint32_t blocks = layout_.Dsm + 1;
        const std::uint32_t directoryBlocks = DirectoryBlockCount(layout_);
        std::uint64_t free = 0;
        for (const std::uint32_t owner : owner_) free += owner == Free;
        catalogue_.FreeBytes = free * layout_.BlockSize();
        std::uint32_t used = 0;
        for (const DirectoryEntry& entry : entries)
            used += entry.Readable && entry.Bytes[0] != Unused;
        catalogue_.Details = {
            Number(blocks) + " blocks of " + Number(layout_.BlockSize()) + " bytes, " +
                Number(directoryBlocks) + " for the directory",
            Number(entries.size()) + " directory entries, " + Number(used) + " in use",
            Number(layout_.Off) + " reserved tracks",
        };
    }

    const Volume& volume_;
    const CpmLayout& layout_;
    Catalogue& catalogue_;
    Places places_;
    std::vector<FileEntries> files_;
    std::vector<std::string> names_; // of the files read so far
    // Per block: the file that has it, or Free, DirectoryOwner, LeftOutOwner.
    std::vector<std::uint32_t> owner_;
    std::size_t suppressed_ = 0;
    // What the image holds in all.
    std::uint64_t heldBytes_ = 0;
};

} // namespace

// Divides the bytes one entry can map by 16384, the size of an extent. With 2048-byte blocks, 16
// slots give 2 extents and mask 1, while 8 slots give 1 and mask 0. A quotient of 0 also gives 0,
// and LayoutProblem then refuses the layout.
std::uint8_t ExtentMask(std::uint32_t blockSize, std::uint32_t dsm) {
    const std::uint32_t perEntry = (dsm > 255 ? 8u : 16u) * blockSize / 16384;
    return static_cast<std::uint8_t>(perEntry ? perEntry - 1 : 0);
}

std::uint16_t DirectoryBits(std::uint32_t blocks) {
    std::uint16_t bits = 0; // block 0 is the top bit when read as Al0 << 8 | Al1
    for (std::uint32_t b = 0; b < std::min<std::uint32_t>(blocks, 16); ++b)
        bits = static_cast<std::uint16_t>(bits | 0x8000u >> b);
    // Swaps the halves so that the low byte is Al0. Two blocks give 0xC000 before the swap and
    // 0x00C0 after it. Counts above 16 are treated as 16.
    return static_cast<std::uint16_t>((bits >> 8) | (bits & 0xFF) << 8);
}

// Returns the first rule the layout breaks, or an empty string. Places and Reader rely on these
// rules for nonzero divisors, table indexes in range and sums that do not overflow.
std::string LayoutProblem(const CpmLayout& layout) {
    // The range of Bsh is tested before it is used as a shift. Blm must be one less than the
    // records in a block: Bsh 4 needs Blm 15, a block of 2048 bytes.
    if (layout.Bsh < 3 || layout.Bsh > 7 || layout.Blm != (1u << layout.Bsh) - 1)
        return "bsh " + Number(layout.Bsh) + " and blm " + Number(layout.Blm) +
               " give no CP/M block size";
    if (layout.SectorSize < 128 || layout.SectorSize > 16384 ||
        !std::has_single_bit(layout.SectorSize))
        return "no sector size of " + Number(layout.SectorSize) + " bytes";
    if (layout.SectorsPerTrack == 0 || layout.SectorsPerTrack > 256)
        return Number(layout.SectorsPerTrack) + " sectors a track";
    // Both sides are the bytes of a track, so 40 records need ten sectors of 512 bytes. This also
    // rules out a Spt of 0.
    if (std::uint64_t{layout.Spt} * RecordBytes !=
        std::uint64_t{layout.SectorsPerTrack} * layout.SectorSize)
        return "spt " + Number(layout.Spt) + " is not " + Number(layout.SectorsPerTrack) +
               " sectors of " + Number(layout.SectorSize) + " bytes";
    if (!layout.Skew.empty()) {
        if (layout.Skew.size() != layout.SectorsPerTrack)
            return "a skew table of " + Number(layout.Skew.size()) + " sectors for " +
                   Number(layout.SectorsPerTrack) + " a track";
        for (const std::uint32_t s : layout.Skew)
            if (s >= layout.SectorsPerTrack)
                return "skew table sector " + Number(s) + " is not on the track";
    }
    // Has to come before the sums with Dsm + 1 further down, which would wrap at the largest
    // 32-bit value.
    if (layout.Dsm > 0xFFFF) return "dsm " + Number(layout.Dsm) + " is above 65535";
    const std::uint32_t directoryBlocks = DirectoryBlockCount(layout);
    if (directoryBlocks == 0) return "al0 and al1 give no directory block";
    if (directoryBlocks > layout.Dsm + 1)
        return "dsm " + Number(layout.Dsm) + " leaves no room for the directory blocks";
    // The 1ull widens the sum, so that the largest Drm does not wrap to no entries at all.
    if (std::uint64_t{layout.Drm + 1ull} * EntryBytes >
        std::uint64_t{directoryBlocks} * layout.BlockSize())
        return "drm " + Number(layout.Drm) + ": " + Number(layout.Drm + 1ull) +
               " directory entries do not fit in " + Number(directoryBlocks) + " blocks";
    const std::uint32_t slots = layout.WideBlocks() ? 8 : 16;
    // ReadFile's shift needs Exm + 1 to be a power of two, and an entry must not claim more
    // records than its slots can map. Sixteen blocks of 16 records hold 256, so Exm may be 0 or 1
    // there.
    if (!std::has_single_bit(layout.Exm + 1u) ||
        (layout.Exm + 1u) * 128 > slots * (layout.Blm + 1u))
        return "exm " + Number(layout.Exm) + " does not fit " + Number(slots) + " blocks of " +
               Number(layout.BlockSize()) + " bytes an entry";
    return {};
}

Catalogue ReadCpm(const Volume& volume, const CpmLayout& layout, std::string system) {
    Catalogue catalogue;
    catalogue.System = std::move(system);
    // The system's name is already set, so a refused layout still gives a named catalogue, with
    // this one warning and no files.
    if (std::string problem = LayoutProblem(layout); !problem.empty()) {
        catalogue.Warnings.push_back("the disk cannot be read: " + problem);
        return catalogue;
    }
    Reader(volume, layout, catalogue).Run();
    // Has to follow Run, since the verdicts are worked out from the pieces it made.
    Judge(volume, catalogue);
    return catalogue;
}

// Tests a layout against the directory it would give, without building a catalogue. Unused entries
// count as readable and not odd, so an empty formatted directory passes. One filled with zeros
// fails, since its names are control characters.
bool DirectoryLooksLikeCpm(const Volume& volume, const CpmLayout& layout) {
    if (!LayoutProblem(layout).empty()) return false;
    const Places places(volume, layout);
    const Directory directory = ReadDirectory(volume, layout, places);
    std::uint64_t readable = 0, odd = 0;
    for (const DirectoryEntry& entry : directory.Entries) {
        if (!entry.Readable) continue;
        ++readable;
        const EntryBytesArray& b = entry.Bytes;
        const std::uint8_t status = b[0];
        if (status == Unused || status == StampStatus) continue;
        // Of the statuses above the stamp's, 0xE5 has already been let through, and the rest mean
        // nothing here.
        if (status > StampStatus) {
            ++odd;
            continue;
        }
        bool bad = (b[1] & 0x7F) == ' ';
        for (std::size_t i = 1; i < 12; ++i) bad = bad || (b[i] & 0x7F) < 0x20;
        // Labels and CP/M 3 passwords are judged by their names alone, since their other bytes are
        // not extents and block numbers.
        if (IsFileStatus(layout, status)) {
            bad = bad || b[12] > 0x1F || b[14] > 0x3F || b[15] > 0x80;
            for (std::uint32_t slot = 0; slot < (layout.WideBlocks() ? 8u : 16u); ++slot)
                bad = bad || BlockAt(layout, b, slot) > layout.Dsm;
        }
        odd += bad;
    }
    // Up to one odd entry in eight is allowed, 8 of 64, so a little damage does not hide the file
    // system. With nothing readable the answer is no.
    return readable > 0 && odd * 8 <= readable;
}

} // namespace common::files
