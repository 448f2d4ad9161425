// The report view of the Qt window: it draws only the lines in sight, so that a report of any
// length shows at once (a text document lays out every line it holds). Read-only; the keyboard,
// the mouse and its menu move the caret, select and copy, as in the Win32 window, whose model
// it shares.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <cstddef>
#include <cstdint>

#include "common/report_text.h"
#include "common/report_view_model.h"

namespace sectorscope::app {

class ReportPane : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit ReportPane(QWidget* parent = nullptr);

    const common::ReportViewModel& Model() const { return model_; }
    // The lines joined by line feeds, as the clipboard takes a whole report.
    QString Text() const;
    QString SelectedText() const;

    void ShowAll(const common::ReportBuffer& report);
    void Append(const common::ReportBuffer& report, std::size_t first);
    // 0 is the start; any index past the text is its end (line breaks count two, as the
    // Win32 view counts them). Brings the caret into sight.
    void PlaceCaret(std::int64_t index);
    // Selects the line from its end back and centres it.
    void SelectLine(std::size_t line);
    void Copy() const;
    // Where the caret is drawn, in the viewport.
    QRect CaretRect() const;
    // The caret's line in sight, the lines from their first column (also after the view first
    // gets its size).
    void BringCaretIntoSight();

  signals:
    // Whenever the caret reaches another line, by any means.
    void caretLineChanged(int line);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FontChanged();
    std::size_t Top() const;
    std::size_t Left() const;
    // Full rows and columns the viewport shows.
    std::size_t Rows() const;
    std::size_t Columns() const;
    void UpdateScrollBars();
    void ScrollTo(std::size_t top, std::size_t left);
    // The caret brought into sight and the view drawn anew.
    void CaretChanged();
    void TellCaretLine();
    // The place between characters nearest to a point, or before the character under it.
    common::TextPlace PlaceAt(QPoint at, bool nearestEdge) const;
    void Run(common::ViewCommand command);
    void MouseAt(QPoint at, bool extend);
    void PaintLine(QPainter& painter, std::size_t index, int y);

    common::ReportViewModel model_;
    int lineHeight_ = 16;
    int cellWidth_ = 8;
    int ascent_ = 12;
    int margin_ = 4; // left of the text and above it
    bool selecting_ = false;
    // While a drag selects past the edge, the view follows.
    QBasicTimer selectTimer_;
};

} // namespace sectorscope::app
