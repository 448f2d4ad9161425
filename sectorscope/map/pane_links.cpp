/*
 * Fits the picture to whole pixels and finds the sector under one, testing the same ToPane
 * rectangles that a pane draws.
 */
#include "pane_links.h"

#include <algorithm>

namespace sectorscope::map {

Rect PixelFit::ToPane(const Rect& r) const {
    // Edges are converted, not widths, so that neighbours meet: at Scale 0.5, X 3 and Width 3 give
    // pixels 1 to 3, and a cell at X 6 starts at 3.
    const int left = X(r.X), top = Y(r.Y);
    const int right = X(r.X + r.Width), bottom = Y(r.Y + r.Height);
    return Rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

PixelFit FitIn(const MapLayout& layout, int width, int height) {
    PixelFit fit;
    if (layout.Width <= 0 || layout.Height <= 0 || width <= 0 || height <= 0) return fit;
    fit.Scale = std::min(static_cast<double>(width) / layout.Width,
                         static_cast<double>(height) / layout.Height);
    return fit;
}

std::optional<std::size_t> SectorAtPixel(const DiskModel& disk, const MapLayout& layout,
                                         const PixelFit& fit, int x, int y) {
    const auto& tracks = disk.Tracks();
    // Tracks and sectors are walked backwards, so the first hit is the one drawn last. A track
    // without sectors ends its inner loop at once.
    for (std::size_t t = tracks.size(); t-- > 0;) {
        if (t >= layout.TrackBars.size() || !fit.ToPane(layout.TrackBars[t]).Contains(x, y))
            continue;
        const DiskTrack& track = tracks[t];
        for (std::size_t s = track.FirstSector + std::size_t{track.SectorCount};
             s-- > track.FirstSector;)
            if (fit.ToPane(layout.SectorCells[s]).Contains(x, y)) return s;
    }
    return std::nullopt;
}

} // namespace sectorscope::map
