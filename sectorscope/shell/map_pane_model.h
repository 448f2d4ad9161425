// What a window's map pane needs besides drawing, the same in every toolkit: how
// the picture fits the pane, what lies under a pane pixel, which sector or track a
// report line names and which line a click leads to, and the tip over a sector or
// track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sectorscope/disk_model.h"
#include "sectorscope/map/disk_map.h"

namespace sectorscope::map {

// The picture scaled alike both ways, as large as the pane allows, and centred: a pane point
// is a map point times Scale plus (Left, Top). Whole pixels round down, as a pane draws on them.
struct PaneFit {
    double Scale = 1;
    double Left = 0, Top = 0;
    double MapX(double paneX) const { return (paneX - Left) / Scale; }
    double MapY(double paneY) const { return (paneY - Top) / Scale; }
    int PaneX(int mapX) const { return static_cast<int>(Left + mapX * Scale); }
    int PaneY(int mapY) const { return static_cast<int>(Top + mapY * Scale); }
    // In whole pixels, never thinner than one, so that every cell stays in sight.
    Rect ToPane(const Rect& r) const;
};
PaneFit FitToPane(const MapLayout& layout, int width, int height);

// What a pane pixel shows: the sector drawn there, else the track whose bar holds it.
struct MapHit {
    std::optional<std::size_t> Sector;
    std::optional<std::size_t> Track;
    friend bool operator==(const MapHit&, const MapHit&) = default;
};
// Found on the pane, not in the map's own units, so that a cell widened to one pixel is found
// where it shows; where shrunken cells overlap, the one drawn last wins, as panes draw in order.
MapHit HitAt(const DiskModel& disk, const MapLayout& layout, const PaneFit& fit, int x, int y);
// The tip over a hit: the sector's details, else the track's (an unformatted track says so);
// empty over nothing.
std::string HitDetails(const DiskModel& disk, const MapHit& hit);

// The track whose sectors hold `sector`.
std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector);
// The report line a sector leads to: its own, or its track's when it has none.
std::uint32_t LineOfSector(const DiskModel& disk, std::size_t sector);
// The line a click leads to: the sector's as above, else the track's own; none over nothing.
std::optional<std::uint32_t> LineOfHit(const DiskModel& disk, const MapHit& hit);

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
