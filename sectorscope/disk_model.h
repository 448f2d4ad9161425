// What an analysis learns of the disk besides its report lines: every track in
// image order with its sectors in header order and what is odd about them. The
// analyses record it where they write the lines that say it; the map draws it,
// and a window links it back to the report by line index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sectorscope {

// A sector's states, one bit each. None of the data bits: its data are all there.
enum SectorState : std::uint16_t {
    DataAbsent = 1 << 0,  // no data block at all
    DataShort = 1 << 1,   // fewer bytes stored than its size code gives
    DataLong = 1 << 2,    // more bytes stored than its size code gives
    CrcError = 1 << 3,    // the image says its data failed the CRC
    DeletedData = 1 << 4, // a deleted data address mark
    NoIdField = 1 << 5,   // data found without an ID field
    RepeatedId = 1 << 6,  // another sector of its track has the same C, H and R
    ForeignId = 1 << 7,   // its id's C differs from the track it lies on (its H may too)
    LargeSize = 1 << 8,   // size code above 6 (over 8 KB)
    // Only its id's H differs from the track's side: many two-sided disks carry head 0 on
    // both sides, so this is milder than an id of another cylinder.
    OtherSideId = 1 << 9,
};

// A sector without a report line of its own (a Teledisk record without data).
inline constexpr std::uint32_t NoLine = std::numeric_limits<std::uint32_t>::max();

struct DiskSector {
    std::uint8_t C = 0, H = 0, R = 0, N = 0;
    std::uint16_t States = 0;
    // The format's own status bits: FDI and Teledisk flags, DSK ST1 << 8 | ST2.
    std::uint16_t Status = 0;
    // Bytes the image holds for it.
    std::uint32_t Stored = 0;
    // Its report line, or NoLine.
    std::uint32_t Line = NoLine;
    // Where its data lie in the image (Teledisk: in the unpacked data area).
    std::uint64_t Offset = 0;

    bool Has(SectorState state) const { return (States & state) != 0; }
};

struct DiskTrack {
    // Where its header or record lies in the image (Teledisk: in the unpacked data area).
    std::uint64_t Position = 0;
    std::uint32_t FirstSector = 0;
    std::uint32_t SectorCount = 0;
    // DSK: the bytes its block takes in the image; 0 where a format has no track blocks.
    std::uint32_t Size = 0;
    std::uint32_t Line = 0;
    std::uint16_t Cylinder = 0;
    std::uint16_t Head = 0;

    // No sector was found on it (a DSK block of size 0 has none).
    bool Unformatted() const { return SectorCount == 0; }
};

// A sector found by its report line: the track and the sector's index in the whole model.
struct SectorPlace {
    std::size_t Track = 0;
    std::size_t Sector = 0;
};

class DiskModel {
  public:
    // Beyond this many sectors or tracks a crafted image is not followed further.
    static constexpr std::size_t MaxSectors = std::size_t{1} << 20;
    static constexpr std::size_t MaxTracks = std::size_t{1} << 18;

    // The image the model describes (for a rebuild, the one written) and its
    // format: "fdi", "td0", "dsk" or "edsk". Set when its first track may follow.
    void Begin(std::string_view imageName, std::string_view format);
    bool Begun() const { return !format_.empty(); }
    const std::string& ImageName() const { return imageName_; }
    const std::string& Format() const { return format_; }
    // Teledisk "td": positions are in the unpacked data area, not in the file.
    bool PositionsUnpacked = false;

    // The disk's comment as the image stores it, lines ending in CR LF (FDI: up to its zero
    // byte; Teledisk: its text, in its own code page); empty where there is none.
    void SetComment(std::string bytes) { comment_ = std::move(bytes); }
    const std::string& Comment() const { return comment_; }

    // A track and the sectors that follow it. The model marks repeated ids,
    // ids of another track or side and large sizes itself.
    void AddTrack(std::uint16_t cylinder, std::uint16_t head, std::uint64_t position,
                  std::uint32_t line, std::uint32_t size = 0);
    void AddSector(DiskSector sector);
    // The bytes the last sector's data turned out to hold, against 128 << N.
    void SetLastStored(std::uint32_t stored);
    // The analysis stopped before the image's end, or the model's limit was met.
    void MarkIncomplete() { complete_ = false; }
    bool Complete() const { return complete_; }

    const std::vector<DiskTrack>& Tracks() const { return tracks_; }
    const std::vector<DiskSector>& Sectors() const { return sectors_; }
    std::span<const DiskSector> SectorsOf(const DiskTrack& track) const;
    // What the lists hold, room reserved included.
    std::size_t MemoryBytes() const;

    // The bytes of each sector as the image holds them (Teledisk: expanded), kept only
    // when asked for before the analysis: the catalogue and the converter read them here,
    // never from the dump or the report. Past `limit` bytes none are kept.
    void WantData(std::uint64_t limit) { dataLimit_ = limit; }
    bool DataWanted() const { return dataLimit_ != 0; }
    // FDI and DSK: the whole file, each sector's bytes found at its Offset.
    void KeepFileData(std::vector<std::uint8_t> file);
    // Teledisk: called before the first track, with room for `expected` bytes (within the
    // limit); then the bytes of the last sector added, appended as they are expanded.
    void StartAppendedData(std::uint64_t expected = 0);
    void AppendLastData(const std::uint8_t* bytes, std::size_t count);
    // Every sector's bytes are at hand (wanted, within the limit).
    bool HasData() const { return dataKept_; }
    // Its `Stored` bytes, fewer where the file ends; empty without data.
    std::span<const std::uint8_t> DataOf(std::size_t sector) const;
    // Why no data are at hand though wanted; empty when they are.
    const std::string& DataMissingReason() const { return dataMissing_; }

    // The track whose line or one of whose sectors' lines is `line`.
    std::optional<std::size_t> TrackAtLine(std::uint32_t line) const;
    std::optional<SectorPlace> SectorAtLine(std::uint32_t line) const;

  private:
    std::string imageName_;
    std::string format_;
    std::string comment_;
    std::vector<DiskTrack> tracks_;
    std::vector<DiskSector> sectors_;
    bool complete_ = true;
    bool full_ = false;
    std::uint64_t dataLimit_ = 0;
    bool dataKept_ = false;
    bool dataInFile_ = false;
    std::string dataMissing_;
    std::vector<std::uint8_t> data_;
    // Teledisk: where each sector's bytes start in data_.
    std::vector<std::uint64_t> dataAt_;
    // Of the last track: one plus the index of its first sector with each R, 0 for none.
    std::array<std::uint32_t, 256> firstWithR_{};
};

// Data absent, short or long: `stored` bytes held for a sector its size code makes `size`.
std::uint16_t LengthStates(std::uint64_t stored, std::uint64_t size);

// The worst state first: the one a sector's colour shows.
enum class SectorKind : std::uint8_t {
    Absent,
    NoId,
    Crc,
    WrongLength,
    Deleted,
    Repeated,
    Foreign,
    Large,
    OtherSide,
    Good,
};
inline constexpr std::size_t SectorKinds = 10;
SectorKind WorstKind(const DiskSector& sector);

} // namespace sectorscope
