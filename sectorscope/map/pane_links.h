// What a window's map pane needs beside the layout, in no toolkit: the picture fitted to
// the pane, the report line a sector leads to, and the details a pointer over it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disk_map.h"

namespace sectorscope::map {

// The whole picture in a pane, its proportions kept, from the pane's top left corner.
struct PaneFit {
    double Scale = 1;

    int X(int mapX) const { return static_cast<int>(mapX * Scale); }
    int Y(int mapY) const { return static_cast<int>(mapY * Scale); }
    // Never thinner than a pixel, so that every cell stays in sight.
    Rect ToPane(const Rect& r) const;
    double MapX(int paneX) const { return (paneX + 0.5) / Scale; }
    double MapY(int paneY) const { return (paneY + 0.5) / Scale; }
};
PaneFit FitIn(const MapLayout& layout, int width, int height);

// The sector drawn at a pixel of the pane: where shrunken cells overlap, the one drawn last,
// as the pane draws them in order. Found on the pane, not in the map's own units, so that a
// cell widened to one pixel is found where it shows.
std::optional<std::size_t> SectorAtPixel(const DiskModel& disk, const MapLayout& layout,
                                         const PaneFit& fit, int x, int y);

// The track a sector lies on.
std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector);
// The sector's report line, or its track's where it has none of its own.
std::uint32_t SectorLine(const DiskModel& disk, std::size_t sector);
// Lines of "C-#00 H-#00 R-#01 N-#02" with its size, what the image holds, its states and
// where its data lie.
std::string SectorDetails(const DiskModel& disk, std::size_t sector);

} // namespace sectorscope::map
