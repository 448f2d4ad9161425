// The disk model drawn: one panel per side, a column per track along the
// cylinders, each sector a cell in header order whose length follows its size,
// coloured by its worst state. The layout is kept apart from the SVG text so
// that a window can draw the same picture and find what lies under a point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sectorscope/disk_model.h"

namespace sectorscope::map {

// In the picture's own units (SVG user units, one a pixel at scale 1).
struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Contains(double x, double y) const {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
};

struct Label {
    int X = 0, Y = 0;
    std::string Text;
};

struct MapLayout {
    int Width = 0, Height = 0;
    // By sector index in the model.
    std::vector<Rect> SectorCells;
    // By track index: the whole column the track's sectors fill.
    std::vector<Rect> TrackBars;
    // A caption over each side's panel and the cylinder numbers under it.
    std::vector<Label> PanelCaptions;
    std::vector<Label> CylinderNumbers;
    // The baselines of the title and of the counts under it; the legend's swatches by
    // SectorKind, the unformatted track's last.
    int TitleY = 0, CountsY = 0;
    // The title wrapped at spaces to the picture's width, the first line on TitleY: a long
    // name or note is never cut off by the picture's edge.
    std::vector<Label> TitleLines;
    std::vector<Rect> LegendSwatches;
};

MapLayout LayOut(const DiskModel& disk);

// The sector, or else the track, whose cell holds the point.
std::optional<std::size_t> SectorAt(const MapLayout& layout, double x, double y);
std::optional<std::size_t> TrackAt(const MapLayout& layout, double x, double y);

struct KindStyle {
    std::string_view Colour; // #RRGGBB, from the Okabe-Ito palette
    bool Hatched;            // errors carry stripes too, for readers who cannot tell the colours
    std::string_view Name;
};
const KindStyle& StyleOf(SectorKind kind);
inline constexpr std::string_view UnformattedColour = "#DDDDDD";
inline constexpr std::string_view UnformattedName = "unformatted track";
// The frame round a file's sectors in the windows: no state has this colour.
inline constexpr std::string_view OutlineColour = "#7B2FBE";

// The names of a sector's states, in the order of their bits; none for a good sector.
std::vector<std::string_view> StateNames(const DiskSector& sector);
// "CRC error, deleted data" style text of a sector's states; "good" for none.
std::string StatesText(const DiskSector& sector);
// The title: the image's name without its folder, format and geometry; then the
// sectors per state and the unformatted tracks.
std::string TitleText(const DiskModel& disk);
std::string CountsText(const DiskModel& disk);

// An SVG 1.1 document; the same model gives the same bytes.
std::string RenderSvg(const DiskModel& disk);
// The same document handed to `put` piece by piece as it is made, as long as it stays within
// `limit` bytes: false, and what was handed on is not the whole, once it would pass them.
bool WriteSvg(const DiskModel& disk, const std::function<void(std::string_view)>& put,
              std::uint64_t limit);

// Text as XML character data: valid UTF-8 decoded, other bytes taken as
// Latin-1, control characters shown as their pictures, markup escaped.
std::string XmlText(std::string_view bytes);

} // namespace sectorscope::map
