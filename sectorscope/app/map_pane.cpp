#include "map_pane.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>

#include "common/view_text.h"

namespace sectorscope::app {

namespace {

// Line by line: the view's text shows a line break as its picture.
QString Text(std::string_view bytes) {
    QString text;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::u16string line = common::ViewText(bytes.substr(start, end - start));
        text += QString(reinterpret_cast<const QChar*>(line.data()), qsizetype(line.size()));
        if (end == bytes.size()) return text;
        text += u'\n';
        start = end + 1;
    }
}

QColor Colour(std::string_view hex) {
    return QColor(QString::fromLatin1(hex.data(), qsizetype(hex.size())));
}

QRectF ToRect(const map::Rect& r) {
    return QRectF(r.X, r.Y, r.Width, r.Height);
}

QFont MapFont(int pixels, bool bold) {
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Thousands of cells: each kind's colour is read once.
const std::array<QColor, SectorKinds>& KindColours() {
    static const auto colours = [] {
        std::array<QColor, SectorKinds> all;
        for (std::size_t k = 0; k < SectorKinds; ++k)
            all[k] = Colour(map::StyleOf(static_cast<SectorKind>(k)).Colour);
        return all;
    }();
    return colours;
}

// The SVG's second cue for errors: white stripes over the colour.
void FillKind(QPainter& painter, const QRectF& rect, SectorKind kind) {
    painter.fillRect(rect, KindColours()[static_cast<std::size_t>(kind)]);
    if (map::StyleOf(kind).Hatched) painter.fillRect(rect, QBrush(Qt::white, Qt::BDiagPattern));
}

} // namespace

MapPane::MapPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapPane"));
    setMouseTracking(true);
    setMinimumWidth(120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapPane::SetDisk(DiskModel disk) {
    disk_ = std::move(disk);
    hasMap_ = disk_.Begun();
    layout_ = hasMap_ ? map::LayOut(disk_) : map::MapLayout{};
    mark_ = {};
    outlined_.clear();
    pictureStale_ = true;
    update();
}

void MapPane::Clear() {
    SetDisk(DiskModel{});
}

void MapPane::MarkLine(std::uint32_t line) {
    const map::LineMark mark = hasMap_ ? map::MarkOfLine(disk_, line) : map::LineMark{};
    if (mark.Sector == mark_.Sector && mark.Track == mark_.Track) return;
    mark_ = mark;
    update();
}

void MapPane::Outline(std::vector<std::uint32_t> sectors) {
    if (!hasMap_) sectors.clear();
    std::erase_if(sectors, [&](std::uint32_t s) { return s >= layout_.SectorCells.size(); });
    if (sectors == outlined_) return;
    outlined_ = std::move(sectors);
    update();
}

map::PaneFit MapPane::Fit() const {
    return map::FitToPane(layout_, width(), height());
}

// The middle of the cell as drawn on whole pixels, where the hit test finds it.
QPointF MapPane::CentreOf(std::size_t sector) const {
    const map::Rect cell = Fit().ToPane(layout_.SectorCells.at(sector));
    return QPointF(cell.X + cell.Width / 2, cell.Y + cell.Height / 2);
}

map::MapHit MapPane::HitAt(QPointF point) const {
    if (!hasMap_) return {};
    return map::HitAt(disk_, layout_, Fit(), int(std::floor(point.x())),
                      int(std::floor(point.y())));
}

bool MapPane::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = Text(map::HitDetails(disk_, HitAt(help->pos())));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

void MapPane::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const map::MapHit hit = HitAt(event->position());
    if (hit.Sector) emit sectorChosen(static_cast<std::uint32_t>(*hit.Sector));
    if (const auto line = map::LineOfHit(disk_, hit)) emit lineChosen(int(*line));
}

void MapPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    pictureStale_ = true;
}

void MapPane::PaintPicture() {
    const qreal ratio = devicePixelRatioF();
    picture_ = QPixmap(size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::white);
    pictureStale_ = false;
    QPainter painter(&picture_);
    if (!hasMap_) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("The disk map of an analysed image shows here."));
        return;
    }
    const map::PaneFit fit = Fit();
    painter.translate(fit.Left, fit.Top);
    painter.scale(fit.Scale, fit.Scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.setFont(MapFont(13, true));
    for (const auto& line : layout_.TitleLines)
        painter.drawText(QPointF(line.X, line.Y), Text(line.Text));
    painter.setFont(MapFont(11, false));
    painter.drawText(QPointF(16, layout_.CountsY), Text(map::CountsText(disk_)));

    const auto swatch = [&](const map::Rect& r, std::string_view name) {
        painter.setPen(Colour("#444444"));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToRect(r));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(r.X + r.Width + 4, r.Y + 9), Text(name));
    };
    for (std::size_t k = 0; k < SectorKinds; ++k) {
        const auto kind = static_cast<SectorKind>(k);
        FillKind(painter, ToRect(layout_.LegendSwatches[k]), kind);
        swatch(layout_.LegendSwatches[k], map::StyleOf(kind).Name);
    }
    painter.fillRect(ToRect(layout_.LegendSwatches[SectorKinds]), Colour(map::UnformattedColour));
    swatch(layout_.LegendSwatches[SectorKinds], map::UnformattedName);

    painter.setFont(MapFont(11, true));
    for (const auto& label : layout_.PanelCaptions)
        painter.drawText(QPointF(label.X, label.Y), Text(label.Text));
    painter.setFont(MapFont(9, false));
    for (const auto& label : layout_.CylinderNumbers) {
        const QString number = Text(label.Text);
        const qreal half = painter.fontMetrics().horizontalAdvance(number) / 2.0;
        painter.drawText(QPointF(label.X - half, label.Y), number);
    }

    const auto& tracks = disk_.Tracks();
    QPen dashed(Colour("#888888"), 0, Qt::DashLine);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!tracks[t].Unformatted()) continue;
        const QRectF bar = ToRect(layout_.TrackBars[t]);
        painter.fillRect(bar, Colour(map::UnformattedColour));
        painter.setPen(dashed);
        painter.drawRect(bar);
    }
    const auto& sectors = disk_.Sectors();
    for (std::size_t s = 0; s < sectors.size(); ++s)
        FillKind(painter, ToRect(layout_.SectorCells[s]), WorstKind(sectors[s]));
}

void MapPane::paintEvent(QPaintEvent*) {
    if (pictureStale_ || picture_.size() != size() * devicePixelRatioF()) PaintPicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (!hasMap_) return;
    const map::PaneFit fit = Fit();
    // A file's sectors: a frame each, in a purple that no state's colour is, over white so
    // that it shows on every colour.
    painter.setBrush(Qt::NoBrush);
    for (const QPen& pen : {QPen(Qt::white, 3), QPen(Colour(map::OutlineColour), 1.5)})
        for (const std::uint32_t sector : outlined_) {
            painter.setPen(pen);
            const map::Rect& cell = layout_.SectorCells[sector];
            painter.drawRect(QRectF(fit.Left + cell.X * fit.Scale, fit.Top + cell.Y * fit.Scale,
                                    cell.Width * fit.Scale, cell.Height * fit.Scale)
                                 .adjusted(-1, -1, 1, 1));
        }
    const auto marked = map::MarkRect(layout_, mark_);
    if (!marked) return;
    // In pane pixels, never smaller than a few of them: a tiny cell must still show its mark.
    QRectF box(fit.Left + marked->X * fit.Scale, fit.Top + marked->Y * fit.Scale,
               marked->Width * fit.Scale, marked->Height * fit.Scale);
    const qreal grow = std::max<qreal>(0, (6 - std::min(box.width(), box.height())) / 2);
    box.adjust(-grow - 2, -grow - 2, grow + 2, grow + 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawRect(box);
}

} // namespace sectorscope::app
