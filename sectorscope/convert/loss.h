// The loss account: what a target cannot carry of a disk, one entry per kind,
// with every sector concerned (the account shows the first few).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sectorscope/disk_model.h"
#include "targets.h"

namespace sectorscope::convert {

// In the order the account lists them.
enum class LossKind : std::uint8_t {
    RepeatedTrack, // sectors of a second track at one place: not written
    NoIdField,     // sectors without an ID field: not written
    NoData,        // sectors without data: written as zeros
    ShortData,     // fewer bytes than their size: padded with zeros
    LongData,      // more bytes than their size: cut
    CrcMark,       // CRC errors no longer marked
    DeletedMark,   // deleted data no longer marked
    ForeignId,     // ids naming another cylinder or head, not kept
    FirstId,       // tracks whose ids do not start at 1, not kept
    Comment,       // dropped or cut
};

struct Loss {
    LossKind Kind = LossKind::NoData;
    // Sectors, tracks for FirstId, the comment's bytes for Comment.
    std::uint64_t Count = 0;
    // Every sector concerned by its index in the model; FirstId: each track's first one.
    std::vector<std::uint32_t> Sectors;
    // Comment: the bytes that were kept.
    std::uint64_t Kept = 0;
};

// How many sectors a line names before "...".
inline constexpr std::size_t SectorsShown = 3;

// "crc_mark", "no_data", ...: the kind as JSON names it.
std::string_view KindWord(LossKind kind);
// The line without the sectors: "12 sectors with CRC errors lose their error mark (raw image)".
std::string LossText(const Loss& loss, Target target);
// "C0 H1 R#03": the place of the track the sector lies on and the sector's id.
std::string SectorPlaceText(const DiskModel& disk, std::uint32_t sector);
// The first SectorsShown sectors' places.
std::vector<std::string> FirstPlaces(const Loss& loss, const DiskModel& disk);
// The account's line: the text, then the first sectors and "..." for the rest.
std::string LossLine(const Loss& loss, Target target, const DiskModel& disk);

// Losses gathered while a target's plan is made, kept in the account's order.
class LossAccount {
  public:
    void Add(LossKind kind, std::uint32_t sector);
    void AddComment(std::uint64_t bytes, std::uint64_t kept);
    // The kinds met, in the account's order.
    std::vector<Loss> Losses() const;

  private:
    std::vector<Loss> byKind_{static_cast<std::size_t>(LossKind::Comment) + 1};
};

} // namespace sectorscope::convert
