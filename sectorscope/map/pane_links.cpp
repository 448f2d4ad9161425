#include "pane_links.h"

#include <algorithm>
#include <cstdio>

namespace sectorscope::map {

namespace {

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

} // namespace

Rect PaneFit::ToPane(const Rect& r) const {
    const int left = X(r.X), top = Y(r.Y);
    const int right = X(r.X + r.Width), bottom = Y(r.Y + r.Height);
    return Rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

PaneFit FitIn(const MapLayout& layout, int width, int height) {
    PaneFit fit;
    if (layout.Width <= 0 || layout.Height <= 0 || width <= 0 || height <= 0) return fit;
    fit.Scale = std::min(static_cast<double>(width) / layout.Width,
                         static_cast<double>(height) / layout.Height);
    return fit;
}

std::optional<std::size_t> SectorAtPixel(const DiskModel& disk, const MapLayout& layout,
                                         const PaneFit& fit, int x, int y) {
    const auto& tracks = disk.Tracks();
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

std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector) {
    const auto& tracks = disk.Tracks();
    // Tracks hold the sectors in order: the first whose sectors end past this one holds it.
    const auto holder = std::partition_point(tracks.begin(), tracks.end(), [&](const DiskTrack& t) {
        return t.FirstSector + std::size_t{t.SectorCount} <= sector;
    });
    return static_cast<std::size_t>(holder - tracks.begin());
}

std::uint32_t SectorLine(const DiskModel& disk, std::size_t sector) {
    const DiskSector& found = disk.Sectors()[sector];
    if (found.Line != NoLine) return found.Line;
    const std::size_t track = TrackOfSector(disk, sector);
    return track < disk.Tracks().size() ? disk.Tracks()[track].Line : NoLine;
}

std::string SectorDetails(const DiskModel& disk, std::size_t sector) {
    const DiskSector& s = disk.Sectors()[sector];
    std::string text = "C-#" + Hex(s.C) + " H-#" + Hex(s.H) + " R-#" + Hex(s.R) + " N-#" + Hex(s.N);
    if (s.N <= 8) text += ": " + std::to_string(std::uint64_t{128} << s.N) + " bytes";
    text += "\n" + std::to_string(s.Stored) + " bytes in the image: " + StatesText(s);
    if (!s.Has(DataAbsent)) {
        char offset[40];
        std::snprintf(offset, sizeof offset, "0x%llX", static_cast<unsigned long long>(s.Offset));
        text += "\ndata at " + std::string(offset) +
                (disk.PositionsUnpacked ? " of the unpacked data" : "");
    }
    const std::size_t track = TrackOfSector(disk, sector);
    if (track < disk.Tracks().size())
        text += "\ntrack " + std::to_string(disk.Tracks()[track].Cylinder) + ", side " +
                std::to_string(disk.Tracks()[track].Head);
    return text;
}

} // namespace sectorscope::map
