// The disk map beside the report: the core lays the picture out, this pane only
// paints it at its own size and turns the pointer into sectors and lines.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sectorscope/disk_model.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/shell/map_pane_model.h"

namespace sectorscope::app {

class MapPane : public QWidget {
    Q_OBJECT
  public:
    explicit MapPane(QWidget* parent = nullptr);

    // A model never begun shows no map, as Clear does.
    void SetDisk(DiskModel disk);
    void Clear();
    bool HasMap() const { return hasMap_; }
    const DiskModel& Disk() const { return disk_; }

    // Highlights what the report's line names, or nothing.
    void MarkLine(std::uint32_t line);
    std::optional<std::size_t> MarkedSector() const { return mark_.Sector; }
    std::optional<std::size_t> MarkedTrack() const { return mark_.Track; }
    // Where a sector's cell lies in the pane now (for a pointer to aim at).
    QPointF CentreOf(std::size_t sector) const;
    // Frames the sectors of a file, or none.
    void Outline(std::vector<std::uint32_t> sectors);
    const std::vector<std::uint32_t>& Outlined() const { return outlined_; }

  signals:
    // A click on a sector, before its line is chosen.
    void sectorChosen(std::uint32_t sector);
    // A click on a sector or track: the report line it leads to.
    void lineChosen(int line);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    map::PaneFit Fit() const;
    void PaintPicture();
    map::MapHit HitAt(QPointF point) const;

    DiskModel disk_;
    map::MapLayout layout_;
    bool hasMap_ = false;
    map::LineMark mark_;
    std::vector<std::uint32_t> outlined_;
    // The map at the pane's size, painted again only when either changes.
    QPixmap picture_;
    bool pictureStale_ = true;
};

} // namespace sectorscope::app
