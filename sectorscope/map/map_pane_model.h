// What a window's map pane needs besides drawing, the same in every toolkit: how
// the picture fits the pane, which sector or track a report line names and which
// line a sector leads to, and the text a hovered sector shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sectorscope/disk_model.h"
#include "sectorscope/map/disk_map.h"

namespace sectorscope::map {

// The picture scaled alike both ways, as large as the pane allows, and centred:
// a pane point is a map point times Scale plus (X, Y).
struct PaneFit {
    double Scale = 1;
    double X = 0, Y = 0;
    double MapX(double paneX) const { return (paneX - X) / Scale; }
    double MapY(double paneY) const { return (paneY - Y) / Scale; }
};
PaneFit FitToPane(const MapLayout& layout, int width, int height);

// The track whose sectors hold `sector`.
std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector);
// The report line a sector leads to: its own, or its track's when it has none.
std::uint32_t LineOfSector(const DiskModel& disk, std::size_t sector);

// What a report line names: a sector's line its sector, a track's line the track.
struct LineMark {
    std::optional<std::size_t> Sector;
    std::optional<std::size_t> Track;
};
LineMark MarkOfLine(const DiskModel& disk, std::uint32_t line);
// The cell or bar to highlight for it; none for a line that names nothing.
std::optional<Rect> MarkRect(const MapLayout& layout, const LineMark& mark);

// Several lines: the track, the id, the size, the states and where its data lie.
std::string SectorDetails(const DiskModel& disk, std::size_t sector);
// A track's place; "unformatted" when it has no sectors.
std::string TrackDetails(const DiskModel& disk, std::size_t track);

} // namespace sectorscope::map
