// A pane that draws on whole pixels: the picture fitted from its top left corner, and
// the sector under a pixel. Lines and details are map_pane_model.h's, shared by both
// windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disk_map.h"
#include "map_pane_model.h"

namespace sectorscope::map {

// The whole picture in a pane, its proportions kept, from the pane's top left corner.
struct PixelFit {
    double Scale = 1;

    int X(int mapX) const { return static_cast<int>(mapX * Scale); }
    int Y(int mapY) const { return static_cast<int>(mapY * Scale); }
    // Never thinner than a pixel, so that every cell stays in sight.
    Rect ToPane(const Rect& r) const;
    double MapX(int paneX) const { return (paneX + 0.5) / Scale; }
    double MapY(int paneY) const { return (paneY + 0.5) / Scale; }
};
PixelFit FitIn(const MapLayout& layout, int width, int height);

// The sector drawn at a pixel of the pane: where shrunken cells overlap, the one drawn last,
// as the pane draws them in order. Found on the pane, not in the map's own units, so that a
// cell widened to one pixel is found where it shows.
std::optional<std::size_t> SectorAtPixel(const DiskModel& disk, const MapLayout& layout,
                                         const PixelFit& fit, int x, int y);

} // namespace sectorscope::map
