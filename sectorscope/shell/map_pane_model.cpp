#include "map_pane_model.h"

#include <algorithm>
#include <cstdio>

namespace sectorscope::map {

namespace {

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string TrackPlace(const DiskModel& disk, std::size_t track) {
    const DiskTrack& t = disk.Tracks()[track];
    return "Track " + std::to_string(track) + ": cylinder " + std::to_string(t.Cylinder) +
           ", side " + std::to_string(t.Head);
}

} // namespace

Rect PaneFit::ToPane(const Rect& r) const {
    const int left = PaneX(r.X), top = PaneY(r.Y);
    const int right = PaneX(r.X + r.Width), bottom = PaneY(r.Y + r.Height);
    return Rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

PaneFit FitToPane(const MapLayout& layout, int width, int height) {
    PaneFit fit;
    if (layout.Width <= 0 || layout.Height <= 0 || width <= 0 || height <= 0) return fit;
    fit.Scale = std::min(double(width) / layout.Width, double(height) / layout.Height);
    fit.Left = (width - layout.Width * fit.Scale) / 2;
    fit.Top = (height - layout.Height * fit.Scale) / 2;
    return fit;
}

MapHit HitAt(const DiskModel& disk, const MapLayout& layout, const PaneFit& fit, int x, int y) {
    const auto& tracks = disk.Tracks();
    MapHit hit;
    for (std::size_t t = std::min(tracks.size(), layout.TrackBars.size()); t-- > 0;) {
        if (!fit.ToPane(layout.TrackBars[t]).Contains(x, y)) continue;
        if (!hit.Track) hit.Track = t;
        const DiskTrack& track = tracks[t];
        for (std::size_t s = track.FirstSector + std::size_t{track.SectorCount};
             s-- > track.FirstSector;)
            if (s < layout.SectorCells.size() && fit.ToPane(layout.SectorCells[s]).Contains(x, y))
                return MapHit{s, t};
    }
    return hit;
}

std::string HitDetails(const DiskModel& disk, const MapHit& hit) {
    if (hit.Sector) return SectorDetails(disk, *hit.Sector);
    if (hit.Track) return TrackDetails(disk, *hit.Track);
    return {};
}

std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector) {
    const auto& tracks = disk.Tracks();
    // Unformatted tracks share their FirstSector with the next one: the last track starting at
    // or before the sector may hold none of it.
    auto after =
        std::upper_bound(tracks.begin(), tracks.end(), sector,
                         [](std::size_t s, const DiskTrack& t) { return s < t.FirstSector; });
    while (after != tracks.begin()) {
        --after;
        if (sector < std::size_t{after->FirstSector} + after->SectorCount) break;
    }
    return static_cast<std::size_t>(after - tracks.begin());
}

std::uint32_t LineOfSector(const DiskModel& disk, std::size_t sector) {
    const std::uint32_t line = disk.Sectors()[sector].Line;
    return line != NoLine ? line : disk.Tracks()[TrackOfSector(disk, sector)].Line;
}

std::optional<std::uint32_t> LineOfHit(const DiskModel& disk, const MapHit& hit) {
    if (hit.Sector) return LineOfSector(disk, *hit.Sector);
    if (hit.Track) return disk.Tracks()[*hit.Track].Line;
    return std::nullopt;
}

LineMark MarkOfLine(const DiskModel& disk, std::uint32_t line) {
    LineMark mark;
    if (const auto place = disk.SectorAtLine(line)) {
        mark.Sector = place->Sector;
        mark.Track = place->Track;
    } else if (const auto track = disk.TrackAtLine(line);
               track && disk.Tracks()[*track].Line == line) {
        mark.Track = track;
    }
    return mark;
}

std::optional<Rect> MarkRect(const MapLayout& layout, const LineMark& mark) {
    if (mark.Sector && *mark.Sector < layout.SectorCells.size())
        return layout.SectorCells[*mark.Sector];
    if (mark.Track && *mark.Track < layout.TrackBars.size()) return layout.TrackBars[*mark.Track];
    return std::nullopt;
}

std::string SectorDetails(const DiskModel& disk, std::size_t sector) {
    const DiskSector& s = disk.Sectors()[sector];
    std::string text = TrackPlace(disk, TrackOfSector(disk, sector)) + "\n";
    text +=
        "C-#" + Hex2(s.C) + "  H-#" + Hex2(s.H) + "  R-#" + Hex2(s.R) + "  N-#" + Hex2(s.N) + "\n";
    // Codes past 15 name no size a controller could read.
    text += s.N <= 15 ? "Size " + std::to_string(std::uint64_t{128} << s.N) + " bytes"
                      : std::string("Size unknown");
    text += ", " + std::to_string(s.Stored) + " stored\n";
    text += StatesText(s);
    if (s.Stored > 0) {
        char offset[40];
        std::snprintf(offset, sizeof offset, "0x%llX", static_cast<unsigned long long>(s.Offset));
        text += std::string("\nData at ") + offset +
                (disk.PositionsUnpacked ? " in the unpacked data" : " in the image");
    }
    return text;
}

std::string TrackDetails(const DiskModel& disk, std::size_t track) {
    return TrackPlace(disk, track) + (disk.Tracks()[track].Unformatted() ? ", unformatted" : "");
}

} // namespace sectorscope::map
