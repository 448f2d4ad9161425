// What the conversion tests share: analysing a file with its sector data, and a
// disk's sectors as a target holds them, to be compared with the source's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/testing/as_text.h"
#include "sectorscope/convert/convert.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/dsk/dsk_format.h"
#include "sectorscope/fdi/fdi_format.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/testing/recording_window.h"

namespace converttest {

using namespace sectorscope;
using Bytes = std::vector<std::uint8_t>;

inline DropResult Analyse(const std::string& name, bool dump = false) {
    sectorscope::testing::RecordingWindow window;
    window.sectorDataWanted = true;
    window.dumpWanted = dump;
    return FormDropFiles(window, {name});
}

using common::testing::AsText;

inline Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

constexpr std::uint16_t Marks = CrcError | DeletedData | NoIdField;

// One sector as a format holds it.
struct View {
    std::uint32_t Index = 0; // in its model
    std::uint8_t C = 0, H = 0, R = 0, N = 0;
    std::uint16_t Marks = 0;
    Bytes Data;
};

struct Place {
    std::uint16_t Cylinder = 0, Head = 0;
    auto operator<=>(const Place&) const = default;
};

// The sectors of each place in header order, but those in `skip`.
inline std::map<Place, std::vector<View>> ViewsByPlace(const DiskModel& disk,
                                                       const std::set<std::uint32_t>& skip = {}) {
    std::map<Place, std::vector<View>> places;
    for (const auto& track : disk.Tracks()) {
        auto& views = places[{track.Cylinder, track.Head}];
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i) {
            if (skip.count(i)) continue;
            const DiskSector& sector = disk.Sectors()[i];
            const auto data = disk.DataOf(i);
            views.push_back({i, sector.C, sector.H, sector.R, sector.N,
                             static_cast<std::uint16_t>(sector.States & Marks),
                             Bytes(data.begin(), data.end())});
        }
    }
    return places;
}

// Each sector's bytes in the dump an analysis of `disk` wrote, by its index in the model.
// Empty for a sector the dump leaves out, and for every sector of a track holding one whose
// bytes differ in number from its dump's: the dump then takes each sector's bytes at the
// place its size code gives, not where they lie.
inline std::vector<std::span<const std::uint8_t>> DumpSlices(const DiskModel& disk,
                                                             const Bytes& dump) {
    std::vector<std::span<const std::uint8_t>> slices(disk.Sectors().size());
    const auto length = [&](const DiskSector& sector) -> std::int64_t {
        if (disk.Format() == "fdi") return static_cast<std::uint32_t>(fdi::SectorLength(sector.N));
        if (disk.Format() == "td0")
            return sector.Line == NoLine ? -1 : std::int64_t{1} << (sector.N + 7);
        return dsk::SectorSize(sector.N);
    };
    std::size_t at = 0;
    for (const auto& track : disk.Tracks()) {
        std::vector<std::uint32_t> indices;
        std::vector<std::uint8_t> ids;
        for (std::uint32_t i = track.FirstSector; i < track.FirstSector + track.SectorCount; ++i)
            if (length(disk.Sectors()[i]) >= 0) {
                indices.push_back(i);
                ids.push_back(disk.Sectors()[i].R);
            }
        const bool aligned = std::all_of(indices.begin(), indices.end(), [&](std::uint32_t i) {
            return disk.Sectors()[i].Stored == length(disk.Sectors()[i]);
        });
        for (const auto j : DumpOrder(ids)) {
            const auto size = static_cast<std::size_t>(length(disk.Sectors()[indices[j]]));
            if (at + size > dump.size()) return slices;
            if (aligned) slices[indices[j]] = std::span(dump).subspan(at, size);
            at += size;
        }
    }
    return slices;
}

// The sectors each kind of loss names, by their index in the source's model.
inline std::map<convert::LossKind, std::set<std::uint32_t>>
LossSets(const std::vector<convert::Loss>& losses) {
    std::map<convert::LossKind, std::set<std::uint32_t>> sets;
    for (const auto& loss : losses)
        sets[loss.Kind].insert(loss.Sectors.begin(), loss.Sectors.end());
    return sets;
}

} // namespace converttest
