/*
 * Paints a read-only text view in cells of equal size and turns keys, mouse and menu into calls on
 * a view model. The model holds text, caret and selection; the scroll position lives in the two
 * scroll bars alone, counted in lines and columns, and Top() and Left() read it back. Input
 * handlers change the model first and then call CaretChanged(), which scrolls the caret into
 * sight, asks for a repaint and tells of a new caret line. A change of text, font or size has to
 * reach UpdateScrollBars(), because the bars hold every scroll within their range.
 */
#include "report_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace sectorscope::app {

namespace {

using common::KeyOutcome;
using common::TextPlace;

// While a drag selects past the edge, the view follows this often.
constexpr int SelectTimerMilliseconds = 50;

// Lines and columns are size_t, Qt's coordinates and bars int: a larger value stops at INT_MAX
// instead of turning negative. Callers convert first and subtract afterwards, so a place left of
// or above the view gives a negative offset, not a huge unsigned one.
int Signed(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

// QChar is one UTF-16 unit, so the cast only changes the type. The length goes along because a
// string_view need not end in a zero; QString takes its own copy.
QString FromUtf16(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

ReportPane::ReportPane(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the exposed area itself.
    viewport()->setAutoFillBackground(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Report lines keep their columns: a wider line scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Replaces the header's starting cell sizes with those of the real font and gives the bars
    // their first ranges.
    FontChanged();
}

// The model parts lines with two characters, this string with one, so its offsets are not those
// PlaceCaret takes: in "a\r\nb" the b is at 3 there and at 2 here.
QString ReportPane::Text() const {
    return FromUtf16(model_.Text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString ReportPane::SelectedText() const {
    return FromUtf16(model_.SelectedText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void ReportPane::ShowAll(const common::ReportBuffer& report) {
    model_.Clear();
    model_.Append(report, 0);
    UpdateScrollBars();
    ScrollTo(0, 0);
    CaretChanged();
}

// Moves neither caret nor view; a caller who wants the new lines in sight places the caret
// afterwards.
void ReportPane::Append(const common::ReportBuffer& report, std::size_t first) {
    model_.Append(report, first);
    UpdateScrollBars();
    viewport()->update();
}

// Placed from outside (a report's end, the help's start), the caret's line comes into sight
// with the lines from their first column: a long last line must not scroll the report sideways,
// above all before the window has its size.
void ReportPane::PlaceCaret(std::int64_t index) {
    model_.SetCaret(model_.PlaceAt(index), false);
    BringCaretIntoSight();
}

void ReportPane::SelectLine(std::size_t line) {
    model_.SelectLine(line);
    // Read back from the caret, so that the centring follows the line the model settled on, not
    // the number asked for.
    line = model_.Caret().Line;
    const std::size_t half = Rows() / 2;
    ScrollTo(line > half ? line - half : 0, 0);
    viewport()->update();
    TellCaretLine();
}

void ReportPane::Copy() const {
    if (model_.HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

// Not limited to the viewport: a caret scrolled out of sight has a rectangle outside it. With
// margin 4, cells 8 wide and column 10 leftmost, column 12 lies at x = 4 + 2 * 8 = 20.
QRect ReportPane::CaretRect() const {
    const TextPlace caret = model_.Caret();
    const int x = margin_ + (Signed(caret.Column) - Signed(Left())) * cellWidth_;
    const int y = margin_ + (Signed(caret.Line) - Signed(Top())) * lineHeight_;
    return QRect(x, y, 1, lineHeight_);
}

void ReportPane::BringCaretIntoSight() {
    ScrollTo(common::FirstInSight(Top(), Rows(), model_.Caret().Line), 0);
    viewport()->update();
    TellCaretLine();
}

void ReportPane::FontChanged() {
    const QFontMetrics metrics(font());
    // Height and width are divisors in Rows(), Columns() and paintEvent, hence at least 1. The
    // width of one digit stands for every character, so caret, selection and mouse places fit the
    // drawn text only in a fixed-pitch font.
    lineHeight_ = std::max(1, metrics.height());
    ascent_ = metrics.ascent();
    cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    UpdateScrollBars();
    viewport()->update();
}

std::size_t ReportPane::Top() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t ReportPane::Left() const {
    return static_cast<std::size_t>(std::max(0, horizontalScrollBar()->value()));
}

std::size_t ReportPane::Rows() const {
    // A row cut off at the bottom does not count: 380 pixels less margin 4, at 16 a line, give 23
    // rows. At least 1 is returned, even before the view has a size.
    return static_cast<std::size_t>(std::max(1, (viewport()->height() - margin_) / lineHeight_));
}

std::size_t ReportPane::Columns() const {
    return static_cast<std::size_t>(std::max(1, (viewport()->width() - margin_) / cellWidth_));
}

// Showing one bar makes the view smaller for the other; the area's layout calls back here
// through resizeEvent until both agree.
void ReportPane::UpdateScrollBars() {
    const std::size_t rows = Rows(), columns = Columns();
    const std::size_t lines = model_.LineCount(), longest = model_.LongestLine();
    // The highest value puts the last line in the last full row: 100 lines in 23 rows scroll to
    // 77. The comparison comes first because the unsigned difference would wrap for a short
    // report.
    verticalScrollBar()->setRange(0, Signed(lines > rows ? lines - rows : 0));
    verticalScrollBar()->setPageStep(Signed(rows));
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, Signed(longest > columns ? longest - columns : 0));
    horizontalScrollBar()->setPageStep(Signed(columns));
    horizontalScrollBar()->setSingleStep(1);
}

void ReportPane::ScrollTo(std::size_t top, std::size_t left) {
    // setValue holds the value within the bar's range, so callers may ask for more than there is.
    // An unchanged value triggers no repaint, which is why callers ask for their own.
    verticalScrollBar()->setValue(Signed(top));
    horizontalScrollBar()->setValue(Signed(left));
}

void ReportPane::CaretChanged() {
    const TextPlace caret = model_.Caret();
    ScrollTo(common::FirstInSight(Top(), Rows(), caret.Line),
             common::FirstInSight(Left(), Columns(), caret.Column));
    viewport()->update();
    TellCaretLine();
}

void ReportPane::TellCaretLine() {
    // An empty answer means there is nothing new to tell. Callers do this last: directly connected
    // slots run at once and then find the view already scrolled.
    if (const auto line = model_.CaretLineToTell()) emit caretLineChanged(Signed(*line));
}

TextPlace ReportPane::PlaceAt(QPoint at, bool nearestEdge) const {
    return common::PlaceAtPoint({Top(), Left(), lineHeight_, cellWidth_, margin_, margin_}, at.x(),
                                at.y(), nearestEdge);
}

void ReportPane::MouseAt(QPoint at, bool extend) {
    // A point outside the viewport gives a place out of sight, and CaretChanged then scrolls
    // there; this is what moves the view during a drag past the edge.
    model_.SetCaret(PlaceAt(at, true), extend);
    CaretChanged();
}

void ReportPane::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect area = event->rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    // Rows count from the top of the view, and only exposed ones are drawn: with margin 4 and
    // height 16, an area starting at y = 52 begins with row 3. One starting within the margin
    // begins with row 0.
    const int firstRow = std::max(0, (area.top() - margin_) / lineHeight_);
    for (int row = firstRow; margin_ + row * lineHeight_ <= area.bottom(); ++row) {
        const std::size_t line = Top() + static_cast<std::size_t>(row);
        if (line >= model_.LineCount()) break;
        PaintLine(painter, line, margin_ + row * lineHeight_);
    }
    // Painted last, so that neither text nor highlight covers it.
    if (hasFocus()) painter.fillRect(CaretRect(), palette().color(QPalette::Text));
}

void ReportPane::PaintLine(QPainter& painter, std::size_t index, int y) {
    const auto [from, count] = model_.ShownPart(index, Left(), Columns());
    const QString text = FromUtf16(model_.Line(index).substr(from, count));
    const int x = margin_ + (Signed(from) - Signed(Left())) * cellWidth_;
    const QPoint baseline(x, y + ascent_);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(baseline, text);

    // Equal ends mean that nothing on this line is selected.
    const auto [first, last] = model_.SelectedColumns(index);
    if (first == last) return;
    const int left = margin_ + (Signed(first) - Signed(Left())) * cellWidth_;
    const int right = margin_ + (Signed(last) - Signed(Left())) * cellWidth_;
    // QRect's corner points are inclusive, hence the - 1: columns 2 to 5 at cell width 8 and
    // margin 4 cover pixels 20 to 43. The intersection keeps the highlight out of the left margin
    // when the selection starts left of the view.
    const QRect selected =
        QRect(QPoint(left, y), QPoint(right - 1, y + lineHeight_ - 1))
            .intersected(QRect(margin_, y, viewport()->width() - margin_, lineHeight_));
    if (selected.isEmpty()) return;
    painter.save();
    // The whole text is drawn again at the same baseline and clipped, so the selected characters
    // land exactly on those already drawn.
    painter.setClipRect(selected);
    painter.fillRect(selected, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(baseline, text);
    painter.restore();
}

void ReportPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ReportPane::scrollContentsBy(int, int) {
    // The bars count lines and columns, not pixels, so the view is drawn anew rather than shifted.
    viewport()->update();
}

void ReportPane::keyPressEvent(QKeyEvent* event) {
    bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    std::optional<common::ViewKey> key;
    // The platform's own sequences stand for the control letters.
    if (event->matches(QKeySequence::Copy)) {
        key = common::ViewKey::C;
        // The matched sequence need not hold Control, as with a keyboard's own Copy key, but the
        // model is given the letter together with it.
        control = true;
    } else if (event->matches(QKeySequence::SelectAll)) {
        key = common::ViewKey::A;
        control = true;
    } else {
        static constexpr std::pair<int, common::ViewKey> Keys[] = {
            {Qt::Key_Left, common::ViewKey::Left},
            {Qt::Key_Right, common::ViewKey::Right},
            {Qt::Key_Up, common::ViewKey::Up},
            {Qt::Key_Down, common::ViewKey::Down},
            {Qt::Key_PageUp, common::ViewKey::PageUp},
            {Qt::Key_PageDown, common::ViewKey::PageDown},
            {Qt::Key_Home, common::ViewKey::Home},
            {Qt::Key_End, common::ViewKey::End},
            {Qt::Key_Insert, common::ViewKey::Insert},
        };
        for (const auto& [code, viewKey] : Keys)
            if (event->key() == code) key = viewKey;
    }
    // PressKey takes this by reference and may change it; the comparison below finds out whether
    // it did.
    std::size_t top = Top();
    switch (key ? model_.PressKey(*key, control, shift, Rows(), top) : KeyOutcome::NotMine) {
    case KeyOutcome::NotMine:
        // Keys not used here go on to the base class, as do those that found no entry above.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    case KeyOutcome::Nothing:
        return;
    case KeyOutcome::CopyAsked:
        Copy();
        return;
    case KeyOutcome::CaretMoved:
        // The model's new top comes first; CaretChanged then scrolls further only if the caret is
        // still out of sight.
        if (top != Top()) ScrollTo(top, Left());
        CaretChanged();
        return;
    }
}

void ReportPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    selecting_ = true;
    // Runs from press to release; the ticks act only while the pointer is outside the viewport.
    selectTimer_.start(SelectTimerMilliseconds, this);
    MouseAt(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
}

void ReportPane::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        MouseAt(event->position().toPoint(), true);
}

void ReportPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    selecting_ = false;
    selectTimer_.stop();
}

void ReportPane::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The character under the pointer, not the nearer edge between two.
    model_.SelectWord(PlaceAt(event->position().toPoint(), false));
    CaretChanged();
}

// Held past the edge: the selection goes on while the mouse rests.
void ReportPane::timerEvent(QTimerEvent* event) {
    if (event->timerId() != selectTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // A resting mouse sends no move events, so the pointer is asked for its place. Inside the
    // viewport mouseMoveEvent does the work.
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (selecting_ && !viewport()->rect().contains(at)) MouseAt(at, true);
}

// The menu a read-only text view had, in Qt's own words so that Qt's translations serve.
void ReportPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (const common::MenuEntry& entry : model_.MenuEntries()) {
        if (entry.SeparatorBefore) menu.addSeparator();
        const bool copy = entry.Command == common::ViewCommand::Copy;
        // The command is captured by value, as entry lasts for one turn of the loop only. The menu
        // is built for each request, so Enabled fits the selection of the moment.
        QAction* action = menu.addAction(
            QCoreApplication::translate("QWidgetTextControl", copy ? "&Copy" : "Select All"), this,
            [this, command = entry.Command] { Run(command); });
        // Shows the keys beside the entry; the menu is gone after exec, and keyPressEvent handles
        // them otherwise.
        action->setShortcut(copy ? QKeySequence::Copy : QKeySequence::SelectAll);
        action->setEnabled(entry.Enabled);
    }
    menu.exec(event->globalPos());
}

void ReportPane::Run(common::ViewCommand command) {
    if (command == common::ViewCommand::Copy) {
        Copy();
    } else {
        model_.SelectAll();
        CaretChanged();
    }
}

void ReportPane::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void ReportPane::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReportPane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // New metrics change how many rows and columns fit, and with them the ranges of the bars.
    if (event->type() == QEvent::FontChange) FontChanged();
}

} // namespace sectorscope::app
