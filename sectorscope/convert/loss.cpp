/*
 * Collects what a conversion loses and puts it into words. LossAccount keeps one slot per
 * LossKind, which Add and AddComment fill while a plan is made and Losses then reads out in enum
 * order. LossText words a single entry from the KindRows table, and LossLine appends the places of
 * the first sectors, looked up in the same disk model the indices were taken from.
 */
#include "loss.h"

#include <algorithm>

#include "sectorscope/report/number_text.h"

namespace sectorscope::convert {

namespace {

struct KindRow {
    std::string_view Word;
    // After the count: for one, and for more.
    std::string_view One;
    std::string_view Many;
};

// Indexed by the value of LossKind, so the rows must stand in the enum's order. Comment has empty
// texts because LossText words that kind itself.
constexpr KindRow KindRows[] = {
    {"repeated_track", "sector on a track repeated at its place is not written",
     "sectors on tracks repeated at their place are not written"},
    {"no_id_field", "sector without an ID field is not written",
     "sectors without an ID field are not written"},
    {"no_data", "sector without data is written as zeros",
     "sectors without data are written as zeros"},
    {"short_data", "sector holding fewer bytes than its size is padded with zeros",
     "sectors holding fewer bytes than their size are padded with zeros"},
    {"long_data", "sector holding more bytes than its size loses the rest",
     "sectors holding more bytes than their size lose the rest"},
    {"crc_mark", "sector with a CRC error loses its error mark",
     "sectors with CRC errors lose their error mark"},
    {"deleted_mark", "sector with deleted data loses its deleted mark",
     "sectors with deleted data lose their deleted mark"},
    {"foreign_id", "sector loses its id naming another cylinder or head",
     "sectors lose their ids naming another cylinder or head"},
    {"first_id", "track loses its sector ids, which do not start at 1",
     "tracks lose their sector ids, which do not start at 1"},
    {"comment", "", ""},
};
// Catches a row missing at the end of the enum, but not two rows swapped.
static_assert(std::size(KindRows) == static_cast<std::size_t>(LossKind::Comment) + 1);

const KindRow& RowOf(LossKind kind) {
    return KindRows[static_cast<std::size_t>(kind)];
}

} // namespace

std::string_view KindWord(LossKind kind) {
    return RowOf(kind).Word;
}

std::string LossText(const Loss& loss, Target target) {
    const std::string name(InfoOf(target).Name);
    if (loss.Kind == LossKind::Comment) {
        const std::string bytes =
            std::to_string(loss.Count) + (loss.Count == 1 ? " byte" : " bytes");
        // Kept decides the wording: 0 means the whole comment is gone, more means its beginning
        // survived.
        if (loss.Kept == 0) return "comment dropped (" + name + " has no place for " + bytes + ")";
        return "comment cut to " + std::to_string(loss.Kept) + " of " + bytes + " (" + name +
               " has no room for more)";
    }
    const KindRow& row = RowOf(loss.Kind);
    std::string text = std::to_string(loss.Count) + " ";
    text += loss.Count == 1 ? row.One : row.Many;
    // FDI has to hold data for every sector: one without is marked as failing its CRC.
    if (loss.Kind == LossKind::NoData && target == Target::Fdi) text += " with a CRC error mark";
    return text + " (" + name + ")";
}

std::string SectorPlaceText(const DiskModel& disk, std::uint32_t sector) {
    const auto& tracks = disk.Tracks();
    // Finds the first track starting after the sector; the one before it holds the sector. With
    // tracks starting at 0 and 5, sector 6 gives the end, and so the second track. This needs
    // tracks ordered by FirstSector.
    const auto after = std::upper_bound(
        tracks.begin(), tracks.end(), sector,
        [](std::uint32_t s, const DiskTrack& track) { return s < track.FirstSector; });
    // Must come before the step back: with no track starting at or before the sector there is
    // nothing in front of `after`.
    if (after == tracks.begin() || sector >= disk.Sectors().size()) return "?";
    const DiskTrack& track = *(after - 1);
    return "C" + std::to_string(track.Cylinder) + " H" + std::to_string(track.Head) + " R#" +
           Hex2(disk.Sectors()[sector].R);
}

std::vector<std::string> FirstPlaces(const Loss& loss, const DiskModel& disk) {
    std::vector<std::string> places;
    for (std::size_t i = 0; i < loss.Sectors.size() && i < SectorsShown; ++i)
        places.push_back(SectorPlaceText(disk, loss.Sectors[i]));
    return places;
}

std::string LossLine(const Loss& loss, Target target, const DiskModel& disk) {
    std::string line = LossText(loss, target);
    const auto places = FirstPlaces(loss, disk);
    for (std::size_t i = 0; i < places.size(); ++i) line += (i ? ", " : ": ") + places[i];
    if (loss.Sectors.size() > places.size()) line += ", ...";
    return line;
}

void LossAccount::Add(LossKind kind, std::uint32_t sector) {
    Loss& loss = byKind_[static_cast<std::size_t>(kind)];
    loss.Kind = kind;
    ++loss.Count;
    loss.Sectors.push_back(sector);
}

// Sets the entry instead of adding to it, so a second call replaces the first. `bytes` is the
// comment's full length, not the part lost, since LossText prints it after "of".
void LossAccount::AddComment(std::uint64_t bytes, std::uint64_t kept) {
    Loss& loss = byKind_[static_cast<std::size_t>(LossKind::Comment)];
    loss.Kind = LossKind::Comment;
    loss.Count = bytes;
    loss.Kept = kept;
}

// A slot never filled still has Count 0 and is left out, as is a comment of 0 bytes.
std::vector<Loss> LossAccount::Losses() const {
    std::vector<Loss> losses;
    for (const auto& loss : byKind_)
        if (loss.Count > 0) losses.push_back(loss);
    return losses;
}

} // namespace sectorscope::convert
