/*
 * Turns a disk model into a plan for one target: which track stands at each place, which sectors
 * it gets with what length and status bits, and what is lost. PlanFor picks one of three planners;
 * each measures the extent, tests it, and lets ChooseTracks settle one track per place before it
 * walks the sectors. Tables are sized by the extent, so the test has to come first. Losses gather
 * in one LossAccount, whose result goes into the plan at the end. A refusal at any step drops the
 * half-built plan and returns only the reason.
 */
#include "carry.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "sectorscope/fdi/fdi_format.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::convert {

namespace {

std::string Place(std::uint32_t cylinder, std::uint32_t head) {
    return "C" + std::to_string(cylinder) + " H" + std::to_string(head);
}

std::string PlaceOf(const DiskTrack& track) {
    return Place(track.Cylinder, track.Head);
}

// The bytes the model holds for a sector.
std::uint32_t Held(const DiskModel& disk, std::size_t sector) {
    // The smaller of the two counts wins, so a planned length never claims bytes that DataOf
    // cannot give. The planners read 0 as a sector without data.
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(disk.Sectors()[sector].Stored, disk.DataOf(sector).size()));
}

// Data of `length` bytes written for a sector that held `held`.
void LengthLoss(LossAccount& lost, std::uint32_t sector, std::uint64_t held, std::uint64_t length) {
    // With 512 bytes to write, 0 held is NoData, 300 ShortData and 600 LongData. The test for 0
    // comes first, as 0 is also below the length.
    if (held == length) return;
    lost.Add(held == 0       ? LossKind::NoData
             : held < length ? LossKind::ShortData
                             : LossKind::LongData,
             sector);
}

bool FromDsk(const DiskModel& disk) {
    return disk.Format() == "dsk" || disk.Format() == "edsk";
}

// The places a disk's tracks lie on: cylinders and heads up to the highest of each.
struct Extent {
    std::uint32_t Cylinders = 0;
    std::uint32_t Heads = 0;
    // Widened before multiplying, so that high cylinder and head numbers cannot wrap the product
    // and slip under a planner's limit.
    std::uint64_t Places() const { return std::uint64_t{Cylinders} * Heads; }
};

Extent ExtentOf(const DiskModel& disk) {
    Extent extent;
    for (const auto& track : disk.Tracks()) {
        // The + 1 turns a highest index into a count: tracks up to C79 H1 give 80 cylinders, 2
        // heads and 160 places. A disk without tracks leaves both counts at 0.
        extent.Cylinders = std::max<std::uint32_t>(extent.Cylinders, track.Cylinder + 1u);
        extent.Heads = std::max<std::uint32_t>(extent.Heads, track.Head + 1u);
    }
    return extent;
}

constexpr std::size_t NoTrack = std::numeric_limits<std::size_t>::max();

// The track of the model written at each place, NoTrack for none. Of two at one place
// the first with sectors is written; the sectors of any other are lost.
std::vector<std::size_t> ChooseTracks(const DiskModel& disk, const Extent& extent,
                                      LossAccount& lost) {
    std::vector<std::size_t> chosen(extent.Places(), NoTrack);
    const auto& tracks = disk.Tracks();
    const auto loseSectors = [&](const DiskTrack& track) {
        for (std::uint32_t i = 0; i < track.SectorCount; ++i)
            lost.Add(LossKind::RepeatedTrack, track.FirstSector + i);
    };
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // With 2 heads, C1 H0 lands at 1 * 2 + 0 = 2 and C79 H1 at 159. EmptyTracks numbers its
        // places the same way, so one index serves both tables.
        std::size_t& slot = chosen[std::size_t{tracks[t].Cylinder} * extent.Heads + tracks[t].Head];
        if (slot == NoTrack) {
            slot = t;
        } else if (tracks[slot].Unformatted()) {
            // An unformatted track gives way to any later one at its place, and no loss is counted
            // because it has no sectors.
            slot = t;
        } else {
            loseSectors(tracks[t]);
        }
    }
    return chosen;
}

std::vector<PlannedTrack> EmptyTracks(const Extent& extent) {
    std::vector<PlannedTrack> tracks(extent.Places());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // Undoes the index formula of ChooseTracks: with 2 heads, place 5 is C2 H1. An extent
        // without heads has no places, so the loop never divides by 0.
        tracks[i].Cylinder = static_cast<std::uint16_t>(i / extent.Heads);
        tracks[i].Head = static_cast<std::uint16_t>(i % extent.Heads);
    }
    return tracks;
}

PlannedSector Planned(const DiskSector& sector, std::uint32_t index) {
    PlannedSector planned;
    // The index leads back to the sector's data in the model. Length and Status stay 0 until the
    // planner sets them by its target's rules.
    planned.Source = index;
    planned.C = sector.C;
    planned.H = sector.H;
    planned.R = sector.R;
    planned.N = sector.N;
    return planned;
}

Plan Refuse(std::string reason) {
    Plan plan;
    plan.Refused = std::move(reason);
    return plan;
}

// EDSK status bits: data error in ST1 and ST2, the control mark, and the missing
// address marks (ST1's alone: no ID field; with ST2's: no data field).
constexpr std::uint8_t St1DataError = 0x20;
constexpr std::uint8_t St2DataError = 0x20;
constexpr std::uint8_t St2ControlMark = 0x40;
constexpr std::uint8_t St1MissingMark = 0x01;
constexpr std::uint8_t St2MissingDataMark = 0x01;

// A DSK image's own bits stay; the marks the model knows are put in the controller's terms.
std::uint16_t EdskStatus(const DiskModel& disk, const DiskSector& sector, std::uint32_t held) {
    // Status holds ST1 in the high byte and ST2 in the low one. Other formats keep different bits
    // there, so they start from 0: a sector with data and CrcError becomes 0x2020, or 0x2060 if it
    // is also DeletedData.
    std::uint8_t st1 = FromDsk(disk) ? static_cast<std::uint8_t>(sector.Status >> 8) : 0;
    std::uint8_t st2 = FromDsk(disk) ? static_cast<std::uint8_t>(sector.Status) : 0;
    // The model's mark decides whether there is an error, the image's bits only which kind. If
    // either bit is already set the pair stays as read; only a mark with neither bit gets both.
    if (!sector.Has(CrcError)) {
        st1 &= ~St1DataError;
        st2 &= ~St2DataError;
    } else if (!(st1 & St1DataError) && !(st2 & St2DataError)) {
        st1 |= St1DataError;
        st2 |= St2DataError;
    }
    if (sector.Has(DeletedData))
        st2 |= St2ControlMark;
    else
        st2 &= ~St2ControlMark;
    // Tested before the empty case, since a sector without an ID field may hold no bytes either
    // and would then be written as lacking only its data field. Starting from 0, the results are
    // 0x0100 here and 0x0101 for no data.
    if (sector.Has(NoIdField)) {
        st1 |= St1MissingMark;
        st2 &= ~St2MissingDataMark;
    } else if (held == 0) {
        st1 |= St1MissingMark;
        st2 |= St2MissingDataMark;
    } else if (!(st2 & St2MissingDataMark)) {
        // Data are held, so a lone ST1 mark would contradict them. Where the image itself set
        // ST2's mark, both bits stay as they were.
        st1 &= ~St1MissingMark;
    }
    return static_cast<std::uint16_t>(st1 << 8 | st2);
}

Plan PlanEdsk(const DiskModel& disk) {
    const Extent extent = ExtentOf(disk);
    // A disk past this limit also fails the next test, as it has at least one head; tested first,
    // it gets the message that names the cylinder.
    if (extent.Cylinders > EdskMaxCylinders)
        return Refuse("EDSK counts at most " + std::to_string(EdskMaxCylinders) +
                      " cylinders; the disk has tracks up to cylinder " +
                      std::to_string(extent.Cylinders - 1));
    // Places count, not tracks, so gaps use up room too: 102 cylinders of 2 heads make 204 and
    // fit, 103 make 206 and are refused.
    if (extent.Places() > EdskMaxTracks)
        return Refuse("EDSK has room for " + std::to_string(EdskMaxTracks) +
                      " tracks; the disk has " + std::to_string(extent.Cylinders) +
                      " cylinders of " + std::to_string(extent.Heads) + " heads");
    LossAccount lost;
    const auto chosen = ChooseTracks(disk, extent, lost);
    Plan plan;
    plan.Cylinders = extent.Cylinders;
    plan.Heads = extent.Heads;
    plan.Tracks = EmptyTracks(extent);
    for (std::size_t place = 0; place < chosen.size(); ++place) {
        if (chosen[place] == NoTrack) continue;
        const DiskTrack& track = disk.Tracks()[chosen[place]];
        if (track.SectorCount > EdskMaxSectors)
            return Refuse("track " + PlaceOf(track) + " has " + std::to_string(track.SectorCount) +
                          " sectors; an EDSK track lists at most " +
                          std::to_string(EdskMaxSectors));
        std::uint64_t data = 0;
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            const DiskSector& sector = disk.Sectors()[i];
            PlannedSector planned = Planned(sector, i);
            // The held bytes are written as they are, whatever N says, so no length loss can arise
            // for this target.
            planned.Length = Held(disk, i);
            planned.Status = EdskStatus(disk, sector, planned.Length);
            data += planned.Length;
            plan.Tracks[place].Sectors.push_back(planned);
        }
        // Seven sectors of 8192 bytes make 57344 and pass; an eighth makes 65536 and the disk is
        // refused.
        if (data > EdskMaxTrackData)
            return Refuse("track " + PlaceOf(track) + " holds " + std::to_string(data) +
                          " bytes of data; an EDSK track holds at most " +
                          std::to_string(EdskMaxTrackData));
    }
    if (!disk.Comment().empty()) lost.AddComment(disk.Comment().size(), 0);
    plan.Lost = lost.Losses();
    return plan;
}

// An FDI image's own flag bits stay.
std::uint8_t FdiFlags(const DiskModel& disk, const DiskSector& sector, bool markBad) {
    // The CRC flag for the sector's own size: N = 2 gives 1 << 2 = 0x04, and all sizes from 5 up
    // share 0x20.
    const auto own = static_cast<std::uint8_t>(1u << std::min<unsigned>(sector.N, 5));
    std::uint8_t flags = disk.Format() == "fdi" ? static_cast<std::uint8_t>(sector.Status) : own;
    // Clearing every CRC flag marks the sector bad. markBad forces this where no data were held,
    // so that the zeros written do not pass as read data. Flags that already pass for this N are
    // left alone.
    if (markBad || sector.Has(CrcError))
        flags &= ~fdi::CrcFlags;
    else if (!fdi::CrcPassed(flags, sector.N))
        flags |= own;
    if (sector.Has(DeletedData))
        flags |= fdi::DeletedFlag;
    else
        flags &= ~fdi::DeletedFlag;
    return flags;
}

Plan PlanFdi(const DiskModel& disk, std::uint64_t limit) {
    const Extent extent = ExtentOf(disk);
    // Each place takes a track header before the data offset, which has 16 bits.
    const std::uint64_t maxPlaces =
        (FdiMaxDataOffset - fdi::FixedHeaderSize - 1) / fdi::TrackHeaderSize;
    if (extent.Places() > maxPlaces)
        return Refuse("FDI headers have room for " + std::to_string(maxPlaces) +
                      " tracks; the disk has " + std::to_string(extent.Cylinders) +
                      " cylinders of " + std::to_string(extent.Heads) + " heads");
    LossAccount lost;
    const auto chosen = ChooseTracks(disk, extent, lost);
    Plan plan;
    plan.Cylinders = extent.Cylinders;
    plan.Heads = extent.Heads;
    plan.Tracks = EmptyTracks(extent);
    // A place without a track still takes a track header, so all places are counted up front;
    // sector headers are added track by track.
    std::uint64_t headers = fdi::FixedHeaderSize + fdi::TrackHeaderSize * extent.Places();
    std::uint64_t data = 0;
    for (std::size_t place = 0; place < chosen.size(); ++place) {
        if (chosen[place] == NoTrack) continue;
        const DiskTrack& track = disk.Tracks()[chosen[place]];
        auto& sectors = plan.Tracks[place].Sectors;
        std::uint64_t trackData = 0;
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            const DiskSector& sector = disk.Sectors()[i];
            // A sector without an ID field would get one it never had.
            if (sector.Has(NoIdField)) {
                lost.Add(LossKind::NoIdField, i);
                continue;
            }
            if (sectors.size() == FdiMaxSectors)
                return Refuse("track " + PlaceOf(track) + " has more than " +
                              std::to_string(FdiMaxSectors) +
                              " sectors with an ID field; an FDI track lists at most " +
                              std::to_string(FdiMaxSectors));
            // trackData is still the sum before this sector, which is the offset its header gives.
            // The last sector may therefore start at or below 65535 and end past it.
            if (trackData > FdiMaxSectorOffset)
                return Refuse("the data of track " + PlaceOf(track) + " reach " +
                              std::to_string(trackData) +
                              " bytes into it, past the 65535 an FDI sector header can give");
            PlannedSector planned = Planned(sector, i);
            planned.Length = static_cast<std::uint32_t>(fdi::SectorLength(sector.N));
            const std::uint32_t held = Held(disk, i);
            LengthLoss(lost, i, held, planned.Length);
            planned.Status = FdiFlags(disk, sector, held == 0 && planned.Length > 0);
            trackData += planned.Length;
            sectors.push_back(planned);
        }
        headers += fdi::SectorHeaderSize * sectors.size();
        data += trackData;
        // Tested after each track, so the number in the message is the sum so far and not the
        // whole disk's.
        if (data > std::numeric_limits<std::uint32_t>::max() || data > limit)
            return Refuse("the FDI image would hold more than " + std::to_string(data) +
                          " bytes of sector data, past the " + std::to_string(limit) +
                          " written for this image");
    }
    // The comment and its zero byte come before the data too.
    if (headers + 1 > FdiMaxDataOffset)
        return Refuse("FDI headers would take " + std::to_string(headers) +
                      " bytes, past the 65535 its data offset can reach");
    // The test above keeps this from going below 0. The 1 is the comment's zero byte: headers of
    // 65000 bytes leave 534 for the text.
    const std::uint64_t room = FdiMaxDataOffset - headers - 1;
    plan.Comment = disk.Comment().substr(0, room);
    if (plan.Comment.size() < disk.Comment().size())
        lost.AddComment(disk.Comment().size(), plan.Comment.size());
    plan.Lost = lost.Losses();
    return plan;
}

// Raw: every place holds a track, each with the same count of sectors of one size whose
// ids are a run without gaps; sectors without an ID field have no place in it.
std::string Irregular(const DiskModel& disk, const Extent& extent,
                      const std::vector<std::size_t>& chosen) {
    // Has to come first: without tracks the loop never runs and size, read after it, would be
    // unset.
    if (disk.Tracks().empty()) return "the disk has no tracks";
    std::size_t count = 0;
    std::optional<std::uint8_t> size;
    std::string first;
    std::array<bool, 256> met{};
    for (std::size_t place = 0; place < chosen.size(); ++place) {
        const auto cylinder = static_cast<std::uint32_t>(place / extent.Heads);
        const auto head = static_cast<std::uint32_t>(place % extent.Heads);
        if (chosen[place] == NoTrack) return "no track at " + Place(cylinder, head);
        const DiskTrack& track = disk.Tracks()[chosen[place]];
        met.fill(false);
        std::size_t here = 0;
        unsigned low = 256, high = 0;
        for (const auto& sector : disk.SectorsOf(track)) {
            if (sector.Has(NoIdField)) continue;
            if (met[sector.R])
                return "track " + PlaceOf(track) + " has sector id #" + Hex2(sector.R) + " twice";
            met[sector.R] = true;
            ++here;
            low = std::min<unsigned>(low, sector.R);
            high = std::max<unsigned>(high, sector.R);
            if (!size) size = sector.N;
            if (sector.N != *size)
                return "sectors of size codes " + std::to_string(*size) + " and " +
                       std::to_string(sector.N) + " on one disk";
        }
        if (here == 0) return "track " + PlaceOf(track) + " is unformatted";
        // Repeated ids are refused already, so span and count agree only without gaps: 1, 2 and 4
        // span 4 but count 3. The run may start at any id.
        if (high - low + 1 != here)
            return "the ids of track " + PlaceOf(track) + " run from #" + Hex2(low) + " to #" +
                   Hex2(high) + " with gaps";
        if (first.empty()) {
            count = here;
            first = PlaceOf(track);
        } else if (here != count) {
            return "track " + PlaceOf(track) + " has " + std::to_string(here) + " sectors, track " +
                   first + " has " + std::to_string(count);
        }
    }
    // Each place passed the test for at least one sector with an ID field, so size is set here.
    // This bound also keeps the shift in PlanRaw in range: 128 << 8 = 32768.
    if (*size > RawMaxSizeCode)
        return "sectors of size code " + std::to_string(*size) +
               " are larger than the 32768 bytes a raw image takes";
    return {};
}

// Where places are missing, the first of them.
std::string MissingPlace(const DiskModel& disk, const Extent& extent) {
    // A list of the places in use, not a table of all of them, so memory follows the number of
    // tracks even if one lies on a very high cylinder.
    std::vector<std::uint64_t> places;
    places.reserve(disk.Tracks().size());
    for (const auto& track : disk.Tracks())
        places.push_back(std::uint64_t{track.Cylinder} * extent.Heads + track.Head);
    std::sort(places.begin(), places.end());
    // A repeated place would shift the positions: in 0, 0, 1 the walk would stop at 1 although
    // place 1 is there.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::uint64_t expected = 0;
    while (expected < places.size() && places[expected] == expected) ++expected;
    // Places 0, 1, 3 stop the walk at 2, which is C1 H0 with 2 heads. The answer holds only if a
    // place is missing, which the caller has established.
    return "no track at " + Place(static_cast<std::uint32_t>(expected / extent.Heads),
                                  static_cast<std::uint32_t>(expected % extent.Heads));
}

Plan PlanRaw(const DiskModel& disk, std::uint64_t limit) {
    const Extent extent = ExtentOf(disk);
    const auto refuse = [](const std::string& why) {
        return Refuse("a raw image takes only a regular disk: " + why);
    };
    // More places than tracks: some place has none.
    if (extent.Places() > disk.Tracks().size()) return refuse(MissingPlace(disk, extent));
    LossAccount lost;
    const auto chosen = ChooseTracks(disk, extent, lost);
    // Past this point every place has a track with at least one sector that has an ID field, so
    // the loop below needs no NoTrack test and front() is valid.
    if (const std::string why = Irregular(disk, extent, chosen); !why.empty()) return refuse(why);

    Plan plan;
    plan.Cylinders = extent.Cylinders;
    plan.Heads = extent.Heads;
    plan.Tracks = EmptyTracks(extent);
    std::uint64_t total = 0;
    for (std::size_t place = 0; place < chosen.size(); ++place) {
        const DiskTrack& track = disk.Tracks()[chosen[place]];
        auto& sectors = plan.Tracks[place].Sectors;
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            const DiskSector& sector = disk.Sectors()[i];
            if (sector.Has(NoIdField)) {
                lost.Add(LossKind::NoIdField, i);
                continue;
            }
            PlannedSector planned = Planned(sector, i);
            planned.Length = std::uint32_t{128} << sector.N;
            LengthLoss(lost, i, Held(disk, i), planned.Length);
            if (sector.Has(CrcError)) lost.Add(LossKind::CrcMark, i);
            if (sector.Has(DeletedData)) lost.Add(LossKind::DeletedMark, i);
            // The id fields are one byte each, so the place is cut to 8 bits too: on cylinder 256
            // an id with C = 0 is not foreign.
            if (sector.C != (track.Cylinder & 0xFF) || sector.H != (track.Head & 0xFF))
                lost.Add(LossKind::ForeignId, i);
            total += planned.Length;
            sectors.push_back(planned);
        }
        // Data go out by id whatever the order on the track: 1, 4, 2, 5, 3 becomes 1 to 5. Ids are
        // unique here, so the order is fully determined.
        std::sort(sectors.begin(), sectors.end(),
                  [](const PlannedSector& a, const PlannedSector& b) { return a.R < b.R; });
        // With gaps refused, the start of the run is all that the order of the data cannot tell.
        // It is counted once per track, against the lowest id.
        if (sectors.front().R != 1) lost.Add(LossKind::FirstId, sectors.front().Source);
    }
    if (total > limit)
        return Refuse("the raw image would take " + std::to_string(total) + " bytes, past the " +
                      std::to_string(limit) + " written for this image");
    if (!disk.Comment().empty()) lost.AddComment(disk.Comment().size(), 0);
    plan.Lost = lost.Losses();
    return plan;
}

} // namespace

// Raw leaves the switch and is planned after it, so every path returns a plan. Callers must test
// Refused before using the rest.
Plan PlanFor(Target target, const DiskModel& disk, std::uint64_t limit) {
    switch (target) {
    case Target::Edsk:
        return PlanEdsk(disk);
    case Target::Fdi:
        return PlanFdi(disk, limit);
    case Target::Raw:
        break;
    }
    return PlanRaw(disk, limit);
}

} // namespace sectorscope::convert
