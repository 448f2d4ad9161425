// The disk map beside the report: the core's layout drawn with GDI at the pane's size, a tip
// over the sector or track under the pointer, a frame round the sector of the report's caret
// line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/win32/shell_kit.h"
#include "sectorscope/disk_model.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/shell/map_pane_model.h"

namespace sectorscope::win32 {

class MapPane : public common::win32::ObjectWindow {
  public:
    MapPane() = default;
    ~MapPane();

    HWND Create(HWND parent, int id);
    HWND Handle() const { return window_; }
    HWND Tip() const { return tip_; }

    // The map of this disk, or none for a disk without tracks.
    void SetDisk(DiskModel disk);
    void Clear();
    bool HasMap() const { return shown_; }
    const DiskModel& Disk() const { return disk_; }
    // Laid out when first needed: a hidden pane costs a drop nothing.
    const map::MapLayout& Layout() const;
    map::PaneFit Fit() const;

    // Where the legend's names were last drawn, in the pane's pixels, by SectorKind and the
    // unformatted track's last.
    const std::vector<RECT>& LegendNames() const { return legendNames_; }

    // The sector framed, or none.
    void MarkSector(std::optional<std::size_t> sector);
    std::optional<std::size_t> MarkedSector() const { return markedSector_; }
    // Frames the sectors of a file, or none.
    void Outline(std::vector<std::uint32_t> sectors);
    const std::vector<std::uint32_t>& Outlined() const { return outlined_; }

    // A click on a sector.
    std::function<void(std::size_t)> SectorChosen;
    // A click on a track's bar outside its sectors: the track's report line.
    std::function<void(std::uint32_t)> TrackLineChosen;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint();
    // The picture without the frame, drawn once for each size: the cells straight into the
    // bitmap's pixels (tens of thousands of GDI calls take Wine a tenth of a second), the
    // texts and outlines with GDI.
    void DrawPicture(HDC dc, std::uint32_t* pixels, int width, int height) const;
    void DrawLegendNames(HDC dc, const map::MapLayout& layout, const map::PaneFit& fit) const;
    void DropPicture();
    void Hover(int x, int y);

    HWND tip_ = nullptr;
    DiskModel disk_;
    mutable map::MapLayout layout_;
    mutable bool laidOut_ = false;
    bool shown_ = false;
    std::optional<std::size_t> markedSector_;
    map::MapHit hovered_;
    std::vector<std::uint32_t> outlined_;
    HBITMAP picture_ = nullptr;
    SIZE pictureSize_{};
    mutable std::vector<RECT> legendNames_;
};

} // namespace sectorscope::win32
