/*
 * Works out the geometry and the wording of the disk map without drawing anything. LayOut sets the
 * picture's width first, then goes down the page: title, counts line, legend, and one panel per
 * side with a bar for each track and a cell for each sector. Bars and cells keep the order of the
 * model's tracks and sectors, so the indexes that TrackAt and SectorAt return lead straight back
 * to the model. The text functions supply titles, counts and state names, and XmlText makes text
 * fit for XML.
 */
#include "disk_map.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/file_layer.h"
#include "common/view_text.h"

namespace sectorscope::map {

namespace {

constexpr int Margin = 16;
constexpr int TitleHeight = 22;
constexpr int LegendRowHeight = 18;
constexpr int CaptionHeight = 20;
constexpr int NumbersHeight = 16;
constexpr int PanelGap = 10;
// A track's column and the room between columns.
constexpr int ColumnWidth = 9;
// Two units more than ColumnWidth, which leaves the gap between neighbouring tracks.
constexpr int ColumnPitch = 11;
// Every track's column is this long; each cell gets at least MinCell of it.
constexpr int BarLength = 240;
constexpr int MinCell = 4;
constexpr int MinWidth = 640;
constexpr int CharWidth = 7;      // of the 11-unit sans-serif text, generously
constexpr int TitleCharWidth = 9; // of the 13-unit bold title, as generously
// The legend's names get more room than their text needs: a pane that shows the picture
// small draws them no smaller than it can read, wider than the picture's own text.
constexpr int LegendCharWidth = 9;
constexpr int TitleLineHeight = 17;

// StyleOf and CountsText index this table by the value of SectorKind, so the rows must stay in the
// enum's order. The legend and the counts line follow the same order.
const std::array<KindStyle, SectorKinds> Styles = {{
    {"#000000", true, "no data"},
    {"#CC79A7", true, "no ID field"},
    {"#D55E00", true, "CRC error"},
    {"#E69F00", true, "data short or long"},
    {"#F0E442", false, "deleted data"},
    {"#0072B2", false, "repeated id"},
    {"#56B4E9", false, "id of another track"},
    {"#999999", false, "size code above 6"},
    // A pale tint of the other track's blue: the same kind of fault, and a mild one.
    {"#B4DCF4", false, "id of another side"},
    {"#009E73", false, "good"},
}};

// The length a sector's cell follows: its size code's, no larger than 32 KB
// so that one absurd code cannot squeeze the rest of its track to nothing.
std::uint64_t CellWeight(const DiskSector& sector) {
    // Size code 2 gives 512 and code 8 gives 32768, where larger codes stay.
    return std::uint64_t{128} << std::min<unsigned>(sector.N, 8);
}

// Cells of one track down its bar, in header order.
void LayOutCells(const DiskModel& disk, const DiskTrack& track, const Rect& bar,
                 std::vector<Rect>& cells) {
    // Each cell first gets MinCell, and the rest of the bar is shared by weight. Nine 512-byte
    // sectors on a bar of 240 leave 240 - 36 = 204 to share, so the first cell ends at 4 + 22 = 26
    // and the second at 8 + 45 = 53.
    const auto sectors = disk.SectorsOf(track);
    std::uint64_t total = 0;
    for (const auto& sector : sectors) total += CellWeight(sector);
    const auto count = static_cast<std::int64_t>(sectors.size());
    const std::int64_t spare = std::max<std::int64_t>(bar.Height - count * MinCell, 0);
    std::uint64_t before = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        // Edges come from the running weight, not from adding up rounded heights, so rounding
        // errors do not pile up and one cell's bottom is the next one's top. `total` is not zero
        // here, as the loop runs only when there are sectors.
        const auto edge = [&](std::int64_t index, std::uint64_t weight) {
            return index * MinCell + static_cast<std::int64_t>(weight * spare / total);
        };
        const std::uint64_t weight = CellWeight(sectors[static_cast<std::size_t>(i)]);
        const std::int64_t top = edge(i, before);
        const std::int64_t bottom = edge(i + 1, before + weight);
        before += weight;
        // `cells` covers the whole disk, so the track's FirstSector is added to the position. One
        // unit is left off the height as a gap between cells, though a cell keeps at least 1.
        cells[track.FirstSector + static_cast<std::size_t>(i)] =
            Rect{bar.X, bar.Y + static_cast<int>(top), bar.Width,
                 std::max(static_cast<int>(bottom - top) - 1, 1)};
    }
}

// Columns from the left: the first of each cylinder, which takes as many
// columns as its most often repeated track on either side.
std::vector<int> CylinderColumns(const DiskModel& disk, int& columns) {
    // If cylinder 1 of three has a track stored twice, the widths are 1, 2 and 1, the first
    // columns 0, 1 and 3, and `columns` becomes 4. A cylinder number missing from the image still
    // takes one column.
    int cylinders = 0;
    std::map<std::pair<int, int>, int> repeats;
    for (const auto& track : disk.Tracks()) {
        cylinders = std::max(cylinders, track.Cylinder + 1);
        ++repeats[{track.Cylinder, track.Head}];
    }
    std::vector<int> width(static_cast<std::size_t>(cylinders), 1);
    for (const auto& [key, count] : repeats)
        width[static_cast<std::size_t>(key.first)] =
            std::max(width[static_cast<std::size_t>(key.first)], count);
    std::vector<int> first(static_cast<std::size_t>(cylinders));
    columns = 0;
    for (int c = 0; c < cylinders; ++c) {
        first[static_cast<std::size_t>(c)] = columns;
        columns += width[static_cast<std::size_t>(c)];
    }
    return first;
}

// Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are passed
// over, so a two-byte letter is as wide as one of ASCII.
int TextWidth(std::string_view text) {
    int characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    return characters * CharWidth;
}

std::size_t Characters(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Lines of at most `most` characters, broken at spaces; a word longer than a line is
// broken where the line ends.
std::vector<std::string> Wrapped(std::string_view text, std::size_t most) {
    // With `most` at 4, "ab cdefg" becomes "ab", "cdef" and "g": the second word does not fit
    // after the first, and is then longer than a line itself.
    most = std::max<std::size_t>(most, 1);
    std::vector<std::string> lines;
    std::string line;
    std::size_t used = 0;
    const auto flush = [&] {
        lines.push_back(std::move(line));
        // A moved-from string has no specified content, so it must be cleared before it is used
        // again.
        line.clear();
        used = 0;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::string_view word =
            text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        at = space == std::string_view::npos ? text.size() : space + 1;
        const std::size_t length = Characters(word);
        if (used > 0 && used + 1 + length > most) flush();
        if (used > 0) {
            line += ' ';
            ++used;
        }
        for (std::size_t i = 0; i < word.size(); ++i) {
            // A line breaks only before a byte that starts a character, so a multi-byte character
            // is not split.
            const bool starts = (static_cast<unsigned char>(word[i]) & 0xC0) != 0x80;
            if (starts && used == most) flush();
            line += word[i];
            if (starts) ++used;
        }
    }
    // Empty text still gives one empty line; LayOut relies on that when it subtracts 1 from the
    // number of title lines.
    if (!line.empty() || lines.empty()) flush();
    return lines;
}

// Swatch and name side by side, in rows as wide as the picture; returns the rows' bottom.
int LayOutLegend(MapLayout& layout, int top) {
    // layout.Width must be set before the call. Swatches are added in the order of Styles with the
    // unformatted one last, so whoever draws the names must follow that order.
    int x = Margin, y = top;
    const auto place = [&](std::string_view name) {
        const int width = 14 + static_cast<int>(Characters(name)) * LegendCharWidth + 12;
        // The test on `x` lets a name too wide for a row stay at the margin instead of leaving an
        // empty row above it.
        if (x > Margin && x + width > layout.Width - Margin) {
            x = Margin;
            y += LegendRowHeight;
        }
        layout.LegendSwatches.push_back(Rect{x, y, 10, 10});
        x += width;
    };
    for (const auto& style : Styles) place(style.Name);
    place(UnformattedName);
    return y + LegendRowHeight;
}

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

std::string Counted(std::uint64_t count, std::string_view thing) {
    return Number(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

// An unknown format comes back as the caller's own view, so the result lives no longer than the
// argument.
std::string_view FormatTitle(std::string_view format) {
    if (format == "fdi") return "FDI";
    if (format == "td0") return "Teledisk";
    if (format == "dsk") return "DSK";
    if (format == "edsk") return "Extended DSK";
    return format;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Expects whole code points: XmlText joins surrogate pairs and replaces lone halves
    // beforehand. U+2421, for example, takes the three-byte branch and becomes E2 90 A1.
    if (c >= 0xFFFE && c <= 0xFFFF) c = 0xFFFD; // not characters XML allows
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// The index is not checked, so `kind` must be one of the kinds that have a row.
const KindStyle& StyleOf(SectorKind kind) {
    return Styles[static_cast<std::size_t>(kind)];
}

// The order matters: the width decides how the title and the legend wrap, their heights decide
// where the panels start, and the panels' number and height give the total.
MapLayout LayOut(const DiskModel& disk) {
    MapLayout layout;
    const auto& tracks = disk.Tracks();
    std::set<int> heads;
    std::size_t mostSectors = 0;
    for (const auto& track : tracks) {
        heads.insert(track.Head);
        mostSectors = std::max<std::size_t>(mostSectors, track.SectorCount);
    }
    int columns = 0;
    const std::vector<int> firstColumn = CylinderColumns(disk, columns);
    // 60 sectors fill the standard 240 units at MinCell each; a track with more makes the bars of
    // the whole disk longer, so that its cells still fit.
    const int bar = std::max<int>(BarLength, static_cast<int>(mostSectors) * MinCell);
    // As wide as the columns, and the counts line that a damaged disk makes long.
    layout.Width = std::max(
        {MinWidth, 2 * Margin + columns * ColumnPitch, 2 * Margin + TextWidth(CountsText(disk))});
    layout.TitleY = Margin + 14;
    const auto title = Wrapped(
        TitleText(disk), static_cast<std::size_t>((layout.Width - 2 * Margin) / TitleCharWidth));
    for (std::size_t i = 0; i < title.size(); ++i)
        layout.TitleLines.push_back(
            {Margin, layout.TitleY + static_cast<int>(i) * TitleLineHeight, title[i]});
    // Title lines after the first push down everything below: two lines move the counts, legend
    // and panels by 17 units.
    const int moreLines = static_cast<int>(title.size() - 1) * TitleLineHeight;
    layout.CountsY = layout.TitleY + moreLines + TitleHeight - 4;
    const int panelsTop = LayOutLegend(layout, Margin + 2 * TitleHeight + moreLines) + PanelGap;
    const int panelHeight = CaptionHeight + bar + NumbersHeight + PanelGap;

    // Maps head numbers to panel positions, so an image that holds only head 1 gets a single panel
    // at the top and no empty one above it.
    std::map<int, int> panelOf;
    for (const int head : heads) {
        const int panel = static_cast<int>(panelOf.size());
        panelOf[head] = panel;
        const int top = panelsTop + panel * panelHeight;
        layout.PanelCaptions.push_back(
            {Margin, top + 14,
             "Side " + Number(static_cast<std::uint64_t>(head)) +
                 ": cylinders left to right, sectors top down in header order"});
        // Every fifth cylinder is numbered, at the centre of its first column. The number is the
        // cylinder's and not the column's, since repeated tracks shift the columns.
        for (std::size_t c = 0; c < firstColumn.size(); c += 5)
            layout.CylinderNumbers.push_back(
                {Margin + firstColumn[c] * ColumnPitch + ColumnWidth / 2,
                 top + CaptionHeight + bar + 12, Number(c)});
    }
    layout.Height = panelsTop + static_cast<int>(heads.size()) * panelHeight + Margin;

    layout.TrackBars.resize(tracks.size());
    layout.SectorCells.resize(disk.Sectors().size());
    std::map<std::pair<int, int>, int> seen;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const DiskTrack& track = tracks[t];
        // The first copy of a track gets 0, the next 1, and so on. CylinderColumns has reserved a
        // column for each, so copies stand side by side without running into the next cylinder.
        const int repeat = seen[{track.Cylinder, track.Head}]++;
        const int column = firstColumn[track.Cylinder] + repeat;
        const int top = panelsTop + panelOf[track.Head] * panelHeight + CaptionHeight;
        layout.TrackBars[t] = Rect{Margin + column * ColumnPitch, top, ColumnWidth, bar};
        LayOutCells(disk, track, layout.TrackBars[t], layout.SectorCells);
    }
    return layout;
}

// Coordinates are in the layout's units, so a scaled view has to convert its own first. A point
// outside the bars gives nullopt.
std::optional<std::size_t> TrackAt(const MapLayout& layout, double x, double y) {
    for (std::size_t t = 0; t < layout.TrackBars.size(); ++t)
        if (layout.TrackBars[t].Contains(x, y)) return t;
    return std::nullopt;
}

// The result indexes the disk's whole sector list, not the sectors of one track.
std::optional<std::size_t> SectorAt(const MapLayout& layout, double x, double y) {
    for (std::size_t s = 0; s < layout.SectorCells.size(); ++s)
        if (layout.SectorCells[s].Contains(x, y)) return s;
    return std::nullopt;
}

// A sector can have several states at once, and all those in the table are listed, in table order.
// The views point at string literals and stay valid.
std::vector<std::string_view> StateNames(const DiskSector& sector) {
    static constexpr std::pair<SectorState, std::string_view> Names[] = {
        {DataAbsent, "no data"},          {DataShort, "data short"},
        {DataLong, "data long"},          {CrcError, "CRC error"},
        {DeletedData, "deleted data"},    {NoIdField, "no ID field"},
        {RepeatedId, "repeated id"},      {ForeignId, "id of another track"},
        {LargeSize, "size code above 6"}, {OtherSideId, "id of another side"},
    };
    std::vector<std::string_view> names;
    for (const auto& [state, name] : Names)
        if (sector.Has(state)) names.push_back(name);
    return names;
}

std::string StatesText(const DiskSector& sector) {
    std::string text;
    for (const auto name : StateNames(sector)) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    // "good" stands for none of the listed states.
    return text.empty() ? "good" : text;
}

namespace {

// The name without its folder. A backslash is a folder's end on Windows only: elsewhere a
// name may hold one.
std::string BareName(std::string_view name) {
#ifdef _WIN32
    return common::ExtractFileName(name);
#else
    const auto slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
#endif
}

} // namespace

// Cylinders are the highest number plus one, gaps included, while sides are the distinct heads
// found. Tracks of 9 and 10 sectors give "9-10 sectors per track".
std::string TitleText(const DiskModel& disk) {
    int cylinders = 0;
    std::set<int> heads;
    std::size_t fewest = SIZE_MAX, most = 0;
    for (const auto& track : disk.Tracks()) {
        cylinders = std::max(cylinders, track.Cylinder + 1);
        heads.insert(track.Head);
        // Unformatted tracks count as cylinders and sides but stay out of the range of sectors per
        // track.
        if (track.Unformatted()) continue;
        fewest = std::min<std::size_t>(fewest, track.SectorCount);
        most = std::max<std::size_t>(most, track.SectorCount);
    }
    std::string title = BareName(disk.ImageName()) + " - " +
                        std::string(FormatTitle(disk.Format())) + " - " +
                        Counted(static_cast<std::uint64_t>(cylinders), "cylinder") + ", " +
                        Counted(heads.size(), "side");
    // Also guards `fewest`, which is still SIZE_MAX when there was no formatted track.
    if (most > 0)
        title += ", " + (fewest == most ? Number(most) : Number(fewest) + "-" + Number(most)) +
                 " sectors per track";
    if (!disk.Complete()) title += " (the analysis did not reach the image's end)";
    return title;
}

// Each sector is counted once, under its worst kind, so the numbers add up to the total: "720
// sectors: 2 CRC error, 718 good". LayOut measures this line for the width, so it must be the text
// that is drawn.
std::string CountsText(const DiskModel& disk) {
    std::array<std::uint64_t, SectorKinds> perKind{};
    for (const auto& sector : disk.Sectors())
        ++perKind[static_cast<std::size_t>(WorstKind(sector))];
    std::uint64_t unformatted = 0;
    for (const auto& track : disk.Tracks()) unformatted += track.Unformatted() ? 1 : 0;
    std::string counts = Counted(disk.Sectors().size(), "sector");
    const char* separator = ": ";
    for (std::size_t kind = 0; kind < SectorKinds; ++kind) {
        if (perKind[kind] == 0) continue;
        counts += separator + Number(perKind[kind]) + " " + std::string(Styles[kind].Name);
        separator = ", ";
    }
    if (unformatted > 0) counts += "; " + Counted(unformatted, "unformatted track");
    return counts;
}

// Escapes plain text, so call it once only: a second pass would turn "&amp;" into "&amp;amp;".
// Double quotes are escaped as well, which lets the result stand inside a double-quoted attribute.
std::string XmlText(std::string_view bytes) {
    // Decoded as the windows decode it; what XML takes stays as it is (line and paragraph
    // separators too), what it does not becomes a picture or U+FFFD.
    const std::u16string text = common::DecodedText(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF) {
            c = 0xFFFD;
        } else if (c < 0x20 && c != '\t') {
            // Control characters map to the pictures at U+2400 plus their code, so a line feed
            // shows as U+240A; DEL lies outside that run and has its own picture.
            c = 0x2400 + c;
        } else if (c == 0x7F) {
            c = 0x2421;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            AppendUtf8(out, c);
        }
    }
    return out;
}

} // namespace sectorscope::map
