// The layout written as SVG 1.1: integer coordinates and fixed texts, so that
// the same model always gives the same bytes.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "disk_map.h"

namespace sectorscope::map {

namespace {

std::string Int(int value) {
    return std::to_string(value);
}

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A plain kind gives its colour, a hatched one a reference to the pattern Header defines. Both
// sides build the id from the enum's number: kind 3, if hatched, is filled with "url(#h3)" and its
// pattern is "h3".
std::string Fill(SectorKind kind) {
    const KindStyle& style = StyleOf(kind);
    if (style.Hatched) return "url(#h" + Int(static_cast<int>(kind)) + ")";
    return std::string(style.Colour);
}

// The title goes in as it stands, so the caller must have passed it through XmlText.
void Header(std::string& out, const MapLayout& layout, const std::string& title) {
    const std::string w = Int(layout.Width), h = Int(layout.Height);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" font-family=\"sans-serif\" font-size=\"11\">\n<title>" + title +
           "</title>\n<defs>\n";
    // Stripes over the colour: errors stay apart from the rest without colour.
    for (std::size_t k = 0; k < SectorKinds; ++k) {
        const KindStyle& style = StyleOf(static_cast<SectorKind>(k));
        if (!style.Hatched) continue;
        // With userSpaceOnUse the tile is 4 units wide whatever the cell's size, so that large and
        // small sectors carry the same stripes: 1.5 units of white and 2.5 of the colour, turned
        // by 45 degrees.
        out += "<pattern id=\"h" + Int(static_cast<int>(k)) +
               "\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\" "
               "patternTransform=\"rotate(45)\"><rect width=\"4\" height=\"4\" fill=\"" +
               std::string(style.Colour) +
               "\"/><rect width=\"1.5\" height=\"4\" fill=\"#FFFFFF\"/></pattern>\n";
    }
    // SVG paints in document order, so the white ground has to come before everything that is to
    // be seen on it.
    out += "</defs>\n<rect width=\"" + w + "\" height=\"" + h + "\" fill=\"#FFFFFF\"/>\n";
}

// The fill equals UnformattedColour, which the legend's swatch takes, so that the two match.
std::string UnformattedRect(const Rect& r, const std::string& id) {
    return "<rect id=\"" + id + "\" x=\"" + Int(r.X) + "\" y=\"" + Int(r.Y) + "\" width=\"" +
           Int(r.Width) + "\" height=\"" + Int(r.Height) +
           "\" fill=\"#DDDDDD\" stroke=\"#888888\" stroke-dasharray=\"2,2\"/>\n";
}

void Legend(std::string& out, const MapLayout& layout) {
    const auto entry = [&](const Rect& r, const std::string& fill, std::string_view name) {
        out += "<rect x=\"" + Int(r.X) + "\" y=\"" + Int(r.Y) + "\" width=\"" + Int(r.Width) +
               "\" height=\"" + Int(r.Height) + "\" fill=\"" + fill + "\" stroke=\"#444444\"/>";
        out += "<text x=\"" + Int(r.X + r.Width + 4) + "\" y=\"" + Int(r.Y + 9) + "\">" +
               std::string(name) + "</text>\n";
    };
    for (std::size_t k = 0; k < SectorKinds; ++k)
        entry(layout.LegendSwatches[k], Fill(static_cast<SectorKind>(k)),
              StyleOf(static_cast<SectorKind>(k)).Name);
    // The swatch after the last SectorKind is the unformatted track's, so LegendSwatches must hold
    // SectorKinds + 1 entries.
    entry(layout.LegendSwatches[SectorKinds], std::string(UnformattedColour), UnformattedName);
}

void Labels(std::string& out, const MapLayout& layout) {
    // Label texts are written without XmlText, unlike the title's lines, so captions and cylinder
    // numbers must hold no markup.
    for (const auto& label : layout.PanelCaptions)
        out += "<text x=\"" + Int(label.X) + "\" y=\"" + Int(label.Y) + "\" font-weight=\"bold\">" +
               label.Text + "</text>\n";
    out += "<g text-anchor=\"middle\" font-size=\"9\">\n";
    for (const auto& label : layout.CylinderNumbers)
        out += "<text x=\"" + Int(label.X) + "\" y=\"" + Int(label.Y) + "\">" + label.Text +
               "</text>\n";
    out += "</g>\n";
}

// One cell's element, put together on the stack and appended at once: a map has tens of
// thousands of them, and appending piece by piece cost more than the rest of the drawing.
class CellText {
  public:
    // The text must fit in what is left of text_; a longer fixed text or fill needs a larger
    // buffer.
    void Add(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
    }
    void Add(std::uint64_t value) { end_ = std::to_chars(end_, text_ + sizeof text_, value).ptr; }
    // The name brings its own equals sign and opening quote, and the closing quote is added here.
    // A negative value is written as 0: converted to unsigned, -1 would come out as
    // 18446744073709551615.
    void Attribute(std::string_view name, int value) {
        Add(name);
        Add(static_cast<std::uint64_t>(std::max(value, 0)));
        *end_++ = '"';
    }
    std::string_view Text() const { return {text_, static_cast<std::size_t>(end_ - text_)}; }

  private:
    // The fixed texts, the longest fill and six numbers of 20 digits at most.
    char text_[256];
    // Points into this object's own buffer, so a copied CellText would go on writing into the one
    // it was copied from.
    char* end_ = text_;
};

void Cell(std::string& out, const DiskSector& sector, std::size_t index, const Rect& r,
          const std::string (&fills)[SectorKinds]) {
    const SectorKind kind = WorstKind(sector);
    CellText cell;
    cell.Add("<rect id=\"s");
    cell.Add(index);
    // This first name also closes the quote of the id: index 12 at X 40 gives id="s12" x="40".
    cell.Attribute("\" x=\"", r.X);
    cell.Attribute(" y=\"", r.Y);
    cell.Attribute(" width=\"", r.Width);
    cell.Attribute(" height=\"", r.Height);
    // The fill's quote stays open here: a good sector closes it together with the element, any
    // other goes on to its title.
    cell.Add(" fill=\"");
    cell.Add(fills[static_cast<std::size_t>(kind)]);
    if (kind == SectorKind::Good) {
        cell.Add("\"/>\n");
        out += cell.Text();
        return;
    }
    out += cell.Text();
    // A browser shows what is wrong with a sector on hovering it.
    out += "\"><title>C-#" + Hex2(sector.C) + " H-#" + Hex2(sector.H) + " R-#" + Hex2(sector.R) +
           " N-#" + Hex2(sector.N) + ": " + StatesText(sector) + "</title></rect>\n";
}

} // namespace

bool WriteSvg(const DiskModel& disk, const std::function<void(std::string_view)>& put,
              std::uint64_t limit) {
    const MapLayout layout = LayOut(disk);
    const std::string title = XmlText(TitleText(disk));
    const std::string counts = XmlText(CountsText(disk));
    // Handed on in pieces, each counted against the limit before it goes.
    constexpr std::size_t PieceSize = std::size_t{1} << 16;
    std::string out;
    out.reserve(2 * PieceSize);
    std::uint64_t total = 0;
    // The piece is counted before it is passed on, so `put` never receives more than `limit` bytes
    // in all, and exactly `limit` is still allowed. With a limit of 100000, a piece of 65600 goes
    // out and a second of 40000 makes 105600 and is refused, though the first has already gone.
    const auto handOn = [&] {
        total += out.size();
        if (total > limit) return false;
        // `put` gets a view of `out`, which is cleared and filled again afterwards: a receiver
        // that needs the bytes later must copy them during the call.
        put(out);
        out.clear();
        return true;
    };
    // Title and counts are escaped already; the wrapped title lines below come raw from the layout
    // and are escaped one by one.
    Header(out, layout, title + " - " + counts);
    for (const auto& line : layout.TitleLines)
        out += "<text x=\"" + Int(line.X) + "\" y=\"" + Int(line.Y) +
               "\" font-size=\"13\" font-weight=\"bold\">" + XmlText(line.Text) + "</text>\n";
    out += "<text x=\"16\" y=\"" + Int(layout.CountsY) + "\">" + counts + "</text>\n";
    Legend(out, layout);
    Labels(out, layout);
    const auto& tracks = disk.Tracks();
    for (std::size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].Unformatted())
            out += UnformattedRect(layout.TrackBars[t], "t" + std::to_string(t));
    // Built once for all cells, since Fill would otherwise make a new string for each sector.
    std::string fills[SectorKinds];
    for (std::size_t k = 0; k < SectorKinds; ++k) fills[k] = Fill(static_cast<SectorKind>(k));
    const auto& sectors = disk.Sectors();
    for (std::size_t s = 0; s < sectors.size(); ++s) {
        Cell(out, sectors[s], s, layout.SectorCells[s], fills);
        // Checked after a whole cell, so a piece runs a little past PieceSize and ends between
        // elements; the doubled reserve leaves room for that.
        if (out.size() >= PieceSize && !handOn()) return false;
    }
    out += "</svg>\n";
    // Hands on the rest, which for a small disk is the whole document, and gives the last word on
    // the limit.
    return handOn();
}

std::string RenderSvg(const DiskModel& disk) {
    std::string svg;
    // No total can pass this limit, so the result needs no check.
    WriteSvg(
        disk, [&](std::string_view piece) { svg += piece; }, UINT64_MAX);
    return svg;
}

} // namespace sectorscope::map
