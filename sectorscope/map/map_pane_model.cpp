/*
 * Works out, from the disk model and the layout, how the picture sits in a pane and how sectors,
 * tracks and report lines lead to one another. A report line becomes a LineMark in MarkOfLine,
 * which MarkRect turns into the rectangle to highlight; the other way, LineOfSector falls back on
 * the track that TrackOfSector finds. Nothing is kept between calls, so the model and the layout
 * passed in must describe the same disk.
 */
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

PaneFit FitToPane(const MapLayout& layout, int width, int height) {
    PaneFit fit;
    // An empty layout or pane keeps Scale at 1, so that MapX and MapY still have something to
    // divide by.
    if (layout.Width <= 0 || layout.Height <= 0 || width <= 0 || height <= 0) return fit;
    // The tighter direction sets the scale and the spare room of the other is split in two: a 400
    // x 200 layout in an 800 x 600 pane gets min(2, 3) = 2, X = 0 and Y = (600 - 400) / 2 = 100.
    fit.Scale = std::min(double(width) / layout.Width, double(height) / layout.Height);
    fit.X = (width - layout.Width * fit.Scale) / 2;
    fit.Y = (height - layout.Height * fit.Scale) / 2;
    return fit;
}

std::size_t TrackOfSector(const DiskModel& disk, std::size_t sector) {
    const auto& tracks = disk.Tracks();
    // Unformatted tracks share their FirstSector with the next one: the last track starting at
    // or before the sector may hold none of it.
    auto after =
        std::upper_bound(tracks.begin(), tracks.end(), sector,
                         [](std::size_t s, const DiskTrack& t) { return s < t.FirstSector; });
    // With tracks starting at 0, 9 and 9 that hold 9, 0 and 9 sectors, sector 9 steps back from
    // the end to track 2, as 9 < 18. A sector that no track holds ends at track 0.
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

LineMark MarkOfLine(const DiskModel& disk, std::uint32_t line) {
    LineMark mark;
    // A track is marked alone only by its own line: another line that TrackAtLine answers for
    // leaves the mark empty.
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
