/*
 * Keeps a disk, draws its map in a child window and reports which sector or track line was
 * clicked. SetDisk replaces the model and forgets what was derived from the old one; the layout is
 * computed on first need, and the drawing goes into a bitmap that Paint reuses until the size or
 * the disk changes. Sector frames stay out of that bitmap and are drawn over it at each paint, so
 * moving one costs no redraw of the map. Drawing, hovering and clicking share one layout and fit.
 * Create comes before SetDisk, which addresses the window and its tip.
 */
#include "map_pane.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "common/win32/shell_kit.h"

namespace sectorscope::win32 {

namespace {

constexpr wchar_t ClassName[] = L"SectorscopeMapPane";

// Owns a GDI object and deletes it at the end of the scope. DeleteObject fails on a pen, brush or
// font still selected into a device context, so the old object must be selected back before the
// owner goes. Copying is barred because two owners would delete one handle twice.
class Gdi {
  public:
    explicit Gdi(HGDIOBJ object) : object_(object) {}
    ~Gdi() { DeleteObject(object_); }
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
    template <typename T> T Get() const { return static_cast<T>(object_); }

  private:
    HGDIOBJ object_;
};

// The right and bottom edges are exclusive, as GDI expects: X 10 with Width 5 gives 10 to 15.
RECT Win(const map::Rect& r) {
    return RECT{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
}

// The negative height asks for the size of the characters rather than of the whole line cell.
// Sizes are rounded, then raised to `smallest`: 11 at scale 0.5 is 5.5, rounds to 6 and becomes 7.
HFONT MapFont(double pixels, bool bold, int smallest = 7) {
    const int height = std::max(smallest, static_cast<int>(std::lround(pixels)));
    return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       VARIABLE_PITCH | FF_SWISS, L"Arial");
}

// The index after the last kind stands for the unformatted track, matching the order of the
// legend's swatches.
std::string_view LegendName(std::size_t k) {
    return k < SectorKinds ? map::StyleOf(static_cast<SectorKind>(k)).Name : map::UnformattedName;
}

// Each line as the report shows text, joined by CR LF: a tooltip breaks its lines there only,
// and a line break shown as text is a box.
std::wstring TipText(std::string_view utf8) {
    std::wstring text;
    for (std::size_t start = 0;;) {
        // Without a further line break find gives npos, and min turns that into the end of the
        // text. A text ending in a break therefore gets an empty last line.
        const std::size_t end = std::min(utf8.find('\n', start), utf8.size());
        text += common::win32::ShownText(utf8.substr(start, end - start));
        if (end == utf8.size()) return text;
        text += L"\r\n";
        start = end + 1;
    }
}

// What x and y mean depends on the alignment set in the device context; DrawPicture sets the
// baseline before its first call.
void Text(HDC dc, int x, int y, const std::string& utf8) {
    const std::wstring text = common::win32::ShownText(utf8);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

MapPane::~MapPane() {
    DropPicture();
    // The window is not destroyed here, so a pointer to this pane must not stay behind in its user
    // data.
    if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

HWND MapPane::Create(HWND parent, int id) {
    CreateChild(parent, id, ClassName, WS_CHILD | WS_VISIBLE, 0, IDC_ARROW);
    tip_ = common::win32::MakeHint(parent, window_);
    // Several lines of details.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 400);
    // In milliseconds: the tip stays for up to 30 seconds, as several lines take time to read.
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    return window_;
}

// The flag is set even without a map, when the empty layout left by SetDisk is the answer. The
// returned reference shows another disk's layout after the next SetDisk.
const map::MapLayout& MapPane::Layout() const {
    if (!laidOut_ && shown_) layout_ = map::LayOut(disk_);
    laidOut_ = true;
    return layout_;
}

// Measured from the window at each call, so hits and frames follow a resize at once.
map::PaneFit MapPane::Fit() const {
    RECT client{};
    GetClientRect(window_, &client);
    return map::FitToPane(Layout(), client.right, client.bottom);
}

void MapPane::SetDisk(DiskModel disk) {
    disk_ = std::move(disk);
    shown_ = !disk_.Tracks().empty();
    layout_ = map::MapLayout{};
    laidOut_ = false;
    // Marks, outlines and the hovered hit are indexes into the old disk. A hovered hit left here
    // could equal one on the new disk, and Hover would then return early without setting the new
    // text.
    markedSector_.reset();
    hovered_ = {};
    outlined_.clear();
    common::win32::SetHint(tip_, window_, L"");
    DropPicture();
    InvalidateRect(window_, nullptr, FALSE);
}

void MapPane::Clear() {
    SetDisk(DiskModel{});
}

void MapPane::MarkSector(std::optional<std::size_t> sector) {
    // An index past the end becomes no mark, because Paint uses it on the sector cells unchecked:
    // with 10 sectors, 9 is kept and 10 is dropped.
    if (!shown_ || (sector && *sector >= disk_.Sectors().size())) sector.reset();
    if (sector == markedSector_) return;
    markedSector_ = sector;
    // The cached picture stays, since the frame is not part of it.
    InvalidateRect(window_, nullptr, FALSE);
}

void MapPane::Outline(std::vector<std::uint32_t> sectors) {
    if (!shown_) sectors.clear();
    // Paint looks up a cell for each index left here without a check. The order is kept, so the
    // same sectors in another order count as a change and just cause a repaint.
    std::erase_if(sectors, [&](std::uint32_t s) { return s >= disk_.Sectors().size(); });
    if (sectors == outlined_) return;
    outlined_ = std::move(sectors);
    InvalidateRect(window_, nullptr, FALSE);
}

// A null picture_ makes the next Paint build a new one. The bitmap must not be selected into a
// device context at this point, or it could not be deleted; Paint deselects it after each use.
void MapPane::DropPicture() {
    if (picture_ != nullptr) DeleteObject(picture_);
    picture_ = nullptr;
}

LRESULT MapPane::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased: Paint covers the whole client area, and erasing first
        // would flicker.
        return 1;
    case WM_SIZE:
        DropPicture();
        // The scale follows the pane's size, so the whole pane is repainted, not just the strip a
        // resize uncovers.
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        Hover(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN: {
        if (!shown_) return 0;
        const map::MapHit hit =
            map::HitAt(disk_, Layout(), Fit(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A sector takes the click even when no SectorChosen is set; the track's line is reported
        // just for a hit on a track without a sector.
        if (hit.Sector) {
            if (SectorChosen) SectorChosen(*hit.Sector);
        } else if (hit.Track && TrackLineChosen) {
            TrackLineChosen(disk_.Tracks()[*hit.Track].Line);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void MapPane::Hover(int x, int y) {
    const map::MapHit hit = shown_ ? map::HitAt(disk_, Layout(), Fit(), x, y) : map::MapHit{};
    // Mouse moves within one sector or track end here, so the tip's text is built when the hit
    // changes and not for each pixel.
    if (hit == hovered_) return;
    hovered_ = hit;
    common::win32::SetHint(tip_, window_, TipText(map::HitDetails(disk_, hit)));
}

void MapPane::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    if (picture_ == nullptr || pictureSize_.cx != client.right ||
        pictureSize_.cy != client.bottom) {
        // Frees the old size's bitmap before picture_ is overwritten.
        DropPicture();
        // A bitmap needs at least one pixel each way, while a client area can be empty.
        const int width = std::max<LONG>(client.right, 1),
                  height = std::max<LONG>(client.bottom, 1);
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height; // top row first
        format.bmiHeader.biPlanes = 1;
        // At four bytes a pixel the rows have no padding, so DrawPicture can find a pixel at y *
        // width + x.
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        picture_ = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Keeps the client's size, not the raised one: a client of 0 by 50 gets a bitmap of 1 by
        // 50, and storing 1 would make the test above fail and rebuild it at each paint.
        pictureSize_ = {client.right, client.bottom};
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, picture_);
        // If the bitmap could not be created, bits and picture_ are null: drawing is skipped, and
        // the next Paint tries again.
        if (bits != nullptr) DrawPicture(memory, static_cast<std::uint32_t*>(bits), width, height);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, picture_);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    if (!outlined_.empty()) {
        // A file's sectors: a frame each, in a purple that no state's colour is, over white
        // so that it shows on every colour.
        const auto hex = std::stoul(std::string(map::OutlineColour.substr(1)), nullptr, 16);
        const Gdi purple(CreateSolidBrush(RGB(hex >> 16, (hex >> 8) & 0xFF, hex & 0xFF)));
        const map::PaneFit fit = Fit();
        for (const std::uint32_t sector : outlined_) {
            const map::Rect cell = fit.ToPane(Layout().SectorCells[sector]);
            // FrameRect draws inward, one pixel thick. For a cell from 10 to 16 the white frame
            // spans 8 to 18 and the purple one 9 to 17, which leaves the cell itself uncovered.
            RECT frame{cell.X - 2, cell.Y - 2, cell.X + cell.Width + 2, cell.Y + cell.Height + 2};
            FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            InflateRect(&frame, -1, -1);
            FrameRect(dc, &frame, purple.Get<HBRUSH>());
        }
    }
    // Comes after the file's outlines, so the marked sector's frame lies on top of them.
    if (markedSector_) {
        // Two frames, black and white, seen on every colour.
        const map::Rect cell = Fit().ToPane(Layout().SectorCells[*markedSector_]);
        // For a cell from 10 to 16 the black frames span 7 to 19 and 8 to 18, a line two pixels
        // thick, and the white one 9 to 17, next to the cell.
        RECT outer{cell.X - 3, cell.Y - 3, cell.X + cell.Width + 3, cell.Y + cell.Height + 3};
        RECT inner{cell.X - 1, cell.Y - 1, cell.X + cell.Width + 1, cell.Y + cell.Height + 1};
        const Gdi black(CreateSolidBrush(RGB(0, 0, 0)));
        FrameRect(dc, &outer, black.Get<HBRUSH>());
        InflateRect(&outer, -1, -1);
        FrameRect(dc, &outer, black.Get<HBRUSH>());
        FrameRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    EndPaint(window_, &paint);
}

// The font the system gives may be wider than the layout reckons, and small sizes are
// rounded up: each name gets the room up to the next swatch of its row (or the picture's
// edge), and all take the largest size at which every one fits.
void MapPane::DrawLegendNames(HDC dc, const map::MapLayout& layout, const map::PaneFit& fit) const {
    const auto& swatches = layout.LegendSwatches;
    std::vector<RECT> rooms(swatches.size());
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        int right = layout.Width - 8;
        // The first later swatch at the same Y ends the room, which relies on a row's swatches
        // being listed from left to right. The last of a row keeps the edge set above.
        for (std::size_t j = k + 1; j < swatches.size(); ++j)
            if (swatches[j].Y == swatches[k].Y) {
                right = swatches[j].X - 4;
                break;
            }
        rooms[k] =
            RECT{fit.PaneX(swatches[k].X + swatches[k].Width + 4), fit.PaneY(swatches[k].Y - 2),
                 fit.PaneX(right), fit.PaneY(swatches[k].Y + 12)};
    }
    // Measures with the font selected and puts the old one back, so that the caller may delete the
    // font whatever the answer.
    const auto fits = [&](HFONT font) {
        const HGDIOBJ old = SelectObject(dc, font);
        bool all = true;
        for (std::size_t k = 0; k < swatches.size() && all; ++k) {
            const std::wstring name = common::win32::ShownText(LegendName(k));
            SIZE size{};
            GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
            all = size.cx <= rooms[k].right - rooms[k].left;
        }
        SelectObject(dc, old);
        return all;
    };
    // As the other texts, no smaller than can be read, unless the names do not fit so.
    int height = std::max(7, static_cast<int>(std::lround(11 * fit.Scale)));
    // The smallest size is passed as 1, since MapFont's usual floor of 7 would undo the shrinking
    // below.
    HFONT font = MapFont(height, false, 1);
    // Goes down a pixel at a time and stops at 5 without measuring there. At scale 0.5 the height
    // starts at 7, and 6 and 5 are tried if names do not fit.
    while (height > 5 && !fits(font)) {
        DeleteObject(font);
        font = MapFont(--height, false, 1);
    }
    // Takes over the font the loop settled on; the ones before it are deleted in the loop.
    const Gdi owned(font);
    const HGDIOBJ old = SelectObject(dc, font);
    const UINT align = GetTextAlign(dc);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    legendNames_.clear();
    for (std::size_t k = 0; k < swatches.size(); ++k) {
        const std::wstring name = common::win32::ShownText(LegendName(k));
        SIZE size{};
        GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &size);
        // At the smallest size a name still too long is cut at its room, never drawn over
        // the next swatch.
        const RECT& room = rooms[k];
        const int x = room.left, y = fit.PaneY(swatches[k].Y + 9);
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &room, name.c_str(), static_cast<UINT>(name.size()),
                    nullptr);
        // Records the visible part: a name starting at 20 and 90 wide, in a room ending at 100, is
        // stored as 20 to 100.
        legendNames_.push_back(
            RECT{x, room.top, std::min<LONG>(x + size.cx, room.right), room.bottom});
    }
    SetTextAlign(dc, align);
    SelectObject(dc, old);
}

void MapPane::DrawPicture(HDC dc, std::uint32_t* pixels, int width, int height) const {
    // Precedes the test for a map, so a pane without a disk is painted white.
    std::fill(pixels, pixels + static_cast<std::size_t>(width) * height, 0xFFFFFFu);
    if (!shown_) return;
    const map::MapLayout& layout = Layout();
    const map::PaneFit fit = map::FitToPane(layout, width, height);
    // Pixels are 0x00RRGGBB.
    const auto pixel = [](std::string_view hex) {
        // The value goes into the bitmap as it is, without the swap of red and blue that a
        // COLORREF needs. stoul throws if no hexadecimal digit follows the first character.
        return static_cast<std::uint32_t>(std::stoul(std::string(hex.substr(1)), nullptr, 16));
    };
    const auto fill = [&](const map::Rect& r, std::uint32_t colour, bool hatched) {
        const map::Rect area = fit.ToPane(r);
        // These writes bypass GDI and its clipping, so an area reaching past the picture must be
        // cut here or it would write outside the bitmap.
        const int right = std::min(area.X + area.Width, width);
        const int bottom = std::min(area.Y + area.Height, height);
        for (int y = std::max(area.Y, 0); y < bottom; ++y) {
            std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
            for (int x = std::max(area.X, 0); x < right; ++x)
                // The stripes tell errors apart without their colour.
                row[x] = hatched && (x + y) % 5 < 2 ? 0xFFFFFFu : colour;
        }
    };
    std::array<std::uint32_t, SectorKinds> colours{};
    for (std::size_t k = 0; k < SectorKinds; ++k)
        colours[k] = pixel(map::StyleOf(static_cast<SectorKind>(k)).Colour);
    const std::uint32_t unformatted = pixel(map::UnformattedColour);
    const auto cell = [&](const map::Rect& r, SectorKind kind) {
        fill(r, colours[static_cast<std::size_t>(kind)], map::StyleOf(kind).Hatched);
    };

    const auto& tracks = disk_.Tracks();
    // Bars and cells are parallel to the disk's tracks and sectors, so one index serves both. A
    // formatted track's bar is not filled; its sectors are drawn as cells.
    for (std::size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].Unformatted()) fill(layout.TrackBars[t], unformatted, false);
    const auto& sectors = disk_.Sectors();
    for (std::size_t s = 0; s < sectors.size(); ++s)
        cell(layout.SectorCells[s], WorstKind(sectors[s]));
    // One swatch more than there are kinds: the last is the unformatted track's, as in LegendName.
    for (std::size_t k = 0; k <= SectorKinds; ++k) {
        if (k < SectorKinds)
            cell(layout.LegendSwatches[k], static_cast<SectorKind>(k));
        else
            fill(layout.LegendSwatches[k], unformatted, false);
    }
    // Divides the two ways of drawing: direct writes to the pixels stay above, GDI calls below.
    // GDI may queue its calls, so a direct write after them would need another flush first.
    GdiFlush();

    const Gdi border(CreateSolidBrush(RGB(0x44, 0x44, 0x44)));
    // A dotted pen keeps its dots at a width of 1; thicker ones are drawn solid.
    const Gdi dashed(CreatePen(PS_DOT, 1, RGB(0x88, 0x88, 0x88)));
    const HGDIOBJ oldPen = SelectObject(dc, dashed.Get<HPEN>());
    // Rectangle also fills its inside with the current brush; the null brush keeps the bar's
    // colour.
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t].Unformatted()) continue;
        const RECT area = Win(fit.ToPane(layout.TrackBars[t]));
        Rectangle(dc, area.left, area.top, area.right, area.bottom);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);

    const Gdi font(MapFont(11 * fit.Scale, false));
    const Gdi bold(MapFont(11 * fit.Scale, true));
    const Gdi title(MapFont(13 * fit.Scale, true));
    const Gdi small(MapFont(9 * fit.Scale, false));
    // Without this each text would be drawn on a box of the background colour.
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ oldFont = SelectObject(dc, title.Get<HFONT>());
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    for (const auto& line : layout.TitleLines)
        Text(dc, fit.PaneX(line.X), fit.PaneY(line.Y), line.Text);
    SelectObject(dc, font.Get<HFONT>());
    Text(dc, fit.PaneX(16), fit.PaneY(layout.CountsY), map::CountsText(disk_));
    for (std::size_t k = 0; k <= SectorKinds; ++k) {
        const RECT area = Win(fit.ToPane(layout.LegendSwatches[k]));
        // Drawn after the fills, as the frame lies on the swatch's own outer pixels.
        FrameRect(dc, &area, border.Get<HBRUSH>());
    }
    DrawLegendNames(dc, layout, fit);
    SelectObject(dc, bold.Get<HFONT>());
    for (const auto& label : layout.PanelCaptions)
        Text(dc, fit.PaneX(label.X), fit.PaneY(label.Y), label.Text);
    SelectObject(dc, small.Get<HFONT>());
    // The X of a cylinder number is the middle of its text, unlike the left edges used so far.
    SetTextAlign(dc, TA_BASELINE | TA_CENTER);
    for (const auto& label : layout.CylinderNumbers)
        Text(dc, fit.PaneX(label.X), fit.PaneY(label.Y), label.Text);
    // Takes the small font out of the device context before the font owners above delete their
    // handles.
    SelectObject(dc, oldFont);
}

} // namespace sectorscope::win32
