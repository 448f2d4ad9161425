// A disk as a file system reads it: tracks of sectors, each with its id, the bytes the
// image holds for it and what is wrong with it. sectorscope makes one from its disk model,
// headwarden from a plain image; the file systems, the catalogue and the extraction read
// only this, so that every program and window sees one answer.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common::files {

// What makes a sector's bytes untrustworthy, one bit each.
enum SectorTrouble : std::uint8_t {
    TroubleCrc = 1 << 0,     // its data failed the CRC
    TroubleDeleted = 1 << 1, // a deleted data address mark
    TroubleShort = 1 << 2,   // fewer bytes held than its size code gives
    TroubleNoData = 1 << 3,  // no data at all
    TroubleNoId = 1 << 4,    // data without an ID field
};

// Its words in listings: "CRC error", "deleted data", "short data", "no data", "no id".
std::string TroubleText(std::uint8_t trouble);

inline constexpr std::uint32_t NoReportLine = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t NoSector = std::numeric_limits<std::uint32_t>::max();

struct VolumeSector {
    std::uint8_t C = 0, H = 0, R = 0, N = 0;
    std::uint8_t Trouble = 0;
    // Its line in the analysis report (counted from 0), or NoReportLine.
    std::uint32_t Line = NoReportLine;
    // The bytes the image holds, possibly fewer or more than 128 << N.
    std::span<const std::uint8_t> Data;
};

struct VolumeTrack {
    std::uint16_t Cylinder = 0;
    std::uint16_t Head = 0;
    std::uint32_t FirstSector = 0;
    std::uint32_t SectorCount = 0;
};

// Tracks in image order, sectors in header order; a sector's index is its place in the
// whole list (for sectorscope, the same index as in its disk model). The bytes are not
// owned: whoever fills the volume keeps them alive as long as it.
class Volume {
  public:
    // Room for that many tracks and sectors, before they are added.
    void Reserve(std::size_t tracks, std::size_t sectors) {
        tracks_.reserve(tracks);
        sectors_.reserve(sectors);
    }
    void AddTrack(std::uint16_t cylinder, std::uint16_t head);
    void AddSector(const VolumeSector& sector);

    const std::vector<VolumeTrack>& Tracks() const { return tracks_; }
    const std::vector<VolumeSector>& Sectors() const { return sectors_; }
    const VolumeSector& Sector(std::uint32_t index) const { return sectors_[index]; }
    // One more than the highest head of any track: 1 or 2 on a real disk.
    std::uint32_t Heads() const { return heads_; }

    // The first track of that cylinder and head in image order.
    std::optional<std::uint32_t> TrackAt(std::uint32_t cylinder, std::uint32_t head) const;
    // The first sector with id R on that track (by index in Tracks()), or NoSector.
    std::uint32_t Find(std::uint32_t track, std::uint8_t R) const;
    // The same for a logical track counted over both sides in turn (cylinder * Heads() + head),
    // the order CP/M, TR-DOS and FAT number tracks in.
    std::uint32_t FindLogical(std::uint32_t logicalTrack, std::uint8_t R) const;

    // Sum of the sectors' size codes' lengths: what a file system may claim at most.
    std::uint64_t NominalBytes() const { return nominalBytes_; }

  private:
    void Index() const;

    std::vector<VolumeTrack> tracks_;
    std::vector<VolumeSector> sectors_;
    std::uint32_t heads_ = 0;
    std::uint64_t nominalBytes_ = 0;
    // Sorted (track << 8 | R, sector) and (cylinder << 16 | head, track), first ones kept;
    // built on the first lookup after a change, so that crafted tracks of many sectors
    // cost a logarithm a lookup, not a walk. A file system looks up every sector it reads:
    // each track's ids start at idStart_[track], and where cylinders and heads are few
    // enough, placeTable_ gives a track by cylinder * Heads() + head at once.
    mutable std::vector<std::pair<std::uint64_t, std::uint32_t>> byId_;
    mutable std::vector<std::uint32_t> idStart_;
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> byPlace_;
    mutable std::vector<std::uint32_t> placeTable_;
    mutable bool indexed_ = false;
};

} // namespace common::files

namespace common::files {

// A plain image as a volume: `cylinders` x `heads` tracks in that order, each of
// `sectorsPerTrack` sectors of 128 << sizeCode bytes with ids firstId, firstId + 1, ...
// The volume ends where the image does: a sector past its end is not on the volume (files
// there are incomplete), the one it ends in is short.
Volume RawVolume(std::span<const std::uint8_t> bytes, std::uint32_t cylinders, std::uint32_t heads,
                 std::uint32_t sectorsPerTrack, std::uint8_t sizeCode, std::uint8_t firstId = 1);

} // namespace common::files
