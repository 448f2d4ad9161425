/*
 * Draws the list of files, turns input into calls on the list model, and sets it in a pane with a
 * heading, a status line and save buttons. View and pane work on the same list_, which keeps the
 * selection and the top row. Keys and clicks go to the model, whose answer Act sends on as a
 * signal; the pane then updates its texts and buttons or saves. When the pane itself changes
 * list_, it must call the view's Refresh, since the model does not repaint anything here.
 */
#include "files_pane.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "common/file_layer.h"
#include "common/files/file_saving.h"
#include "common/view_text.h"

namespace common::qt {

namespace {

using files::ListAction;
using files::ListColumn;
using files::ListColumns;
using files::ListKey;

// Room left and right of a cell's text.
constexpr int Padding = 6;
// The damaged and incomplete verdicts stand out in the map's colour for errors.
const QColor TroubleColour(0xD5, 0x5E, 0x00);

// Line by line: the view's text shows a line break as its picture.
QString Text(std::string_view bytes) {
    // The min turns npos into the size, which ends the loop. For "a\nb" the first pass ends at 1
    // and adds "a" and a break, the second starts at 2, ends at 3 and returns. Empty text returns
    // at once, and a final line break is kept.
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

int Signed(std::size_t value) {
    // Scroll bars count in int: a larger row number is held at INT_MAX instead of turning
    // negative.
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

FileListView::FileListView(files::FileList& list, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list) {
    setObjectName(QStringLiteral("FileList"));
    setFocusPolicy(Qt::StrongFocus);
    // The column edges are worked out from the viewport's width, so there is nothing to scroll
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the background itself.
    viewport()->setAutoFillBackground(false);
    clock_.start();
}

// Worked out afresh from the font and the viewport at each call, so that painting, clicks and tips
// share one layout and no stored copy can go out of date.
files::ListGeometry FileListView::Geometry() const {
    const QFontMetrics metrics(font());
    files::ListGeometry geometry;
    geometry.RowHeight = metrics.height() + 4;
    geometry.HeaderHeight = metrics.height() + 6;
    geometry.Width = viewport()->width();
    geometry.Height = viewport()->height();
    std::array<int, ListColumns> wanted{};
    // Room for the sort mark beside every title, so that sorting never moves the columns.
    const int mark = metrics.horizontalAdvance(QChar(0x25BC)) + 4;
    // With text 80 pixels wide and a mark of 14, a column asks for 80 + 12 + 14 = 106; ColumnEdges
    // settles what it gets.
    for (std::size_t c = 0; c < ListColumns; ++c)
        wanted[c] = metrics.horizontalAdvance(Text(list_.WidestText(static_cast<ListColumn>(c)))) +
                    2 * Padding + mark;
    geometry.Edges = files::ColumnEdges(wanted, geometry.Width,
                                        metrics.horizontalAdvance(QStringLiteral("M")) * 6);
    return geometry;
}

// Needed after any change of rows, size or font. The rows in sight are set first, because the
// count read back and the bar's range and page step depend on them.
void FileListView::Refresh() {
    const files::ListGeometry geometry = Geometry();
    list_.SetRowsInSight(geometry.Rows());
    const std::size_t rows = list_.RowsInSight(), count = list_.RowCount();
    QScrollBar* bar = verticalScrollBar();
    // The bar's value is the top row: 100 rows with 20 in sight give 0 to 80. The comparison comes
    // before the subtraction, which would wrap round in unsigned numbers when all rows fit.
    bar->setRange(0, Signed(count > rows ? count - rows : 0));
    bar->setPageStep(Signed(rows));
    bar->setSingleStep(1);
    // Set after the range, since a bar clamps its value to the range it has at that moment.
    bar->setValue(Signed(list_.Top()));
    // An unchanged bar value causes no scrollContentsBy, yet the rows may differ, so the repaint
    // is asked for here.
    viewport()->update();
}

// Keys, typed letters and clicks all end here. None stops before any repaint or signal; otherwise
// the bar follows the list's top row first, so that whoever receives the signal finds both in
// step.
void FileListView::Act(ListAction action) {
    if (action == ListAction::None) return;
    verticalScrollBar()->setValue(Signed(list_.Top()));
    viewport()->update();
    emit acted(action);
}

void FileListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Refresh();
}

// The distances are ignored because the bar counts rows, not pixels; its value is the new top row.
// The max keeps a negative value from becoming a huge unsigned one.
void FileListView::scrollContentsBy(int, int) {
    list_.ScrollTo(static_cast<std::size_t>(std::max(0, verticalScrollBar()->value())));
    viewport()->update();
}

void FileListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    const files::ListGeometry geometry = Geometry();
    // Only rows from first up to, but not including, last are drawn, so the cost follows the
    // height of the view and not the length of the list.
    const auto [first, last] = list_.RowsToDraw(geometry);
    painter.save();
    // A row partly scrolled out must not paint over the titles. The clip has to be undone by
    // restore before PaintTitles, or the titles would be cut away themselves.
    painter.setClipRect(0, geometry.HeaderHeight, geometry.Width,
                        std::max(0, geometry.Height - geometry.HeaderHeight));
    for (std::size_t row = first; row < last; ++row) PaintRow(painter, geometry, row);
    painter.restore();
    rowsPainted_ = last - first;
    PaintTitles(painter, geometry);
}

void FileListView::PaintTitles(QPainter& painter, const files::ListGeometry& geometry) {
    const QRect bar(0, 0, geometry.Width, geometry.HeaderHeight);
    painter.fillRect(bar, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    painter.setPen(palette().color(QPalette::ButtonText));
    for (std::size_t c = 0; c < ListColumns; ++c) {
        const auto column = static_cast<ListColumn>(c);
        const int left = geometry.Edges[c], right = geometry.Edges[c + 1];
        // Each column but the first has a separator at its left edge. The pen goes back to the
        // text colour because the title is drawn next.
        if (c > 0) {
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(left, 3, left, geometry.HeaderHeight - 4);
            painter.setPen(palette().color(QPalette::ButtonText));
        }
        QString title = Text(list_.Title(column));
        if (list_.SortColumn() == column)
            title += QStringLiteral(" ") + QChar(list_.SortDescending() ? 0x25BC : 0x25B2);
        // A column narrower than its padding, say 10 pixels against 12, gets width 0 rather than
        // -2.
        const QRect cell(left + Padding, 0, std::max(0, right - left - 2 * Padding),
                         geometry.HeaderHeight);
        // PaintRow asks the same question for the cells, so a title lines up with the values below
        // it.
        const int align = files::FileList::RightAligned(column) ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(cell, align | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(title, Qt::ElideRight, cell.width()));
    }
}

void FileListView::PaintRow(QPainter& painter, const files::ListGeometry& geometry,
                            std::size_t row) {
    const int y = geometry.RowY(list_.Top(), row);
    const QRect line(0, y, geometry.Width, geometry.RowHeight);
    const bool selected = row == list_.SelectedRow();
    // A row is a place in the list as shown, an index a place in the catalogue. Sorting makes them
    // differ, so the file must be looked up through FileOfRow.
    const std::size_t index = list_.FileOfRow(row);
    const auto& file = list_.Files().Files[index];
    QColor text = palette().color(QPalette::Text);
    if (selected) {
        // The selection is painted in the inactive colours when the list lacks the focus, which is
        // why both focus handlers repaint.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        painter.fillRect(line, palette().color(group, QPalette::Highlight));
        text = palette().color(group, QPalette::HighlightedText);
    } else if (file.Deleted) {
        // Reached only by rows that are not selected: on a selected one the highlight's text
        // colour wins over the one for deleted files.
        text = palette().color(QPalette::PlaceholderText);
    }
    for (std::size_t c = 0; c < ListColumns; ++c) {
        const auto column = static_cast<ListColumn>(c);
        const QRect cell(geometry.Edges[c] + Padding, y,
                         std::max(0, geometry.Edges[c + 1] - geometry.Edges[c] - 2 * Padding),
                         geometry.RowHeight);
        // Only the verdict's cell is coloured, and not for deleted files. A selected row keeps the
        // highlight's text colour there too.
        const bool trouble = column == ListColumn::Verdict && !file.Deleted &&
                             file.Judgement != files::Verdict::Intact;
        painter.setPen(trouble && !selected ? TroubleColour : text);
        const int align = files::FileList::RightAligned(column) ? Qt::AlignRight : Qt::AlignLeft;
        const QString shown = painter.fontMetrics().elidedText(Text(list_.Cell(row, column)),
                                                               Qt::ElideRight, cell.width());
        painter.drawText(cell, align | Qt::AlignVCenter, shown);
    }
    if (selected && hasFocus()) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        // A one-pixel pen draws the right and bottom sides one pixel beyond the rectangle's size;
        // less one each way, the outline of a 20-pixel row stays within its 20 pixels.
        painter.drawRect(line.adjusted(0, 0, -1, -1));
    }
}

// Handles tooltips alone. The position is in viewport coordinates, as Geometry is. Away from any
// file, a tip still showing is hidden.
bool FileListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::size_t file = list_.FileAt(Geometry(), help->pos().x(), help->pos().y());
    if (file == files::NoFile) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // FileAt gives a catalogue index while Tip takes a row, hence the way back through
        // RowOfFile.
        QToolTip::showText(help->globalPos(), Text(list_.Tip(list_.RowOfFile(file))), viewport());
    }
    return true;
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // Stays empty for keys that do not move or enter, which are then tried as typed text.
    std::optional<ListKey> key;
    switch (event->key()) {
    case Qt::Key_Up:
        key = ListKey::Up;
        break;
    case Qt::Key_Down:
        key = ListKey::Down;
        break;
    case Qt::Key_PageUp:
        key = ListKey::PageUp;
        break;
    case Qt::Key_PageDown:
        key = ListKey::PageDown;
        break;
    case Qt::Key_Home:
        key = ListKey::Home;
        break;
    case Qt::Key_End:
        key = ListKey::End;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = ListKey::Enter;
        break;
    default:
        break;
    }
    if (key) {
        // The key counts as handled even when the list answers None, so the scroll area does not
        // scroll by it as well.
        Act(list_.Key(*key));
        return;
    }
    const QString typed = event->text();
    // Ctrl and Alt combinations are left to the base class, while Shift is let through for
    // capitals. Control characters such as Escape's fail isPrint, and a character of two UTF-16
    // units fails the size test.
    if (typed.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        typed[0].isPrint()) {
        // The time goes along in milliseconds since the view was made.
        Act(list_.Type(typed[0].unicode(), static_cast<std::uint64_t>(clock_.elapsed())));
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    Act(list_.Click(Geometry(), at.x(), at.y(), false));
}

// Qt sends this in place of the second press, so the first click has already gone through
// mousePressEvent.
void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    Act(list_.Click(Geometry(), at.x(), at.y(), true));
}

void FileListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void FileListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void FileListView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Row height and column widths come from the font, so the rows in sight and the bar's range
    // change with it.
    if (event->type() == QEvent::FontChange) Refresh();
}

FilesPane::FilesPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FilesPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    Head = new QLabel(this);
    Head->setObjectName(QStringLiteral("FilesHead"));
    // Plain text keeps a name with angle brackets from being read as markup.
    Head->setTextFormat(Qt::PlainText);
    Head->setWordWrap(true);
    // The text's own width is ignored, so a long line wraps instead of forcing the pane wider.
    Head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    View = new FileListView(list_, this);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("FilesStatus"));
    Status->setTextFormat(Qt::PlainText);
    Status->setWordWrap(true);
    Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SaveFileButton = new QPushButton(QStringLiteral("Save file..."), this);
    SaveFileButton->setObjectName(QStringLiteral("SaveFile"));
    SaveAllButton = new QPushButton(QStringLiteral("Save all files..."), this);
    SaveAllButton->setObjectName(QStringLiteral("SaveAll"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(SaveFileButton);
    buttons->addWidget(SaveAllButton);
    column->addWidget(Head);
    column->addWidget(View, 1);
    column->addWidget(Status);
    column->addLayout(buttons);

    // An action from the view comes from a key or the mouse, so it is reported as the user's;
    // ShowSector reports its own changes otherwise.
    connect(View, &FileListView::acted, this, [this](ListAction action) {
        if (action == ListAction::Selected) Selected(true);
        if (action == ListAction::Save) SaveSelected();
    });
    connect(SaveFileButton, &QPushButton::clicked, this, &FilesPane::SaveSelected);
    connect(SaveAllButton, &QPushButton::clicked, this, &FilesPane::SaveAll);

    // The saving code asks its questions through these functions. A cancelled file or folder
    // dialog comes back as an empty string.
    dialogs_.ChooseFile = [this](const std::string& suggested) {
        return Utf8(QFileDialog::getSaveFileName(this, QStringLiteral("Save file"),
                                                 QString::fromStdString(suggested)));
    };
    dialogs_.ChooseFolder = [this] {
        return Utf8(QFileDialog::getExistingDirectory(this, QStringLiteral("Save all files")));
    };
    // Any answer but Yes, closing the box included, counts as a refusal.
    dialogs_.Confirm = [this](const std::string& question) {
        return QMessageBox::question(this, window()->windowTitle(), Text(question)) ==
               QMessageBox::Yes;
    };
    dialogs_.Tell = [this](bool error, const std::string& text) {
        if (error)
            QMessageBox::critical(this, window()->windowTitle(), Text(text));
        else
            QMessageBox::information(this, window()->windowTitle(), Text(text));
    };
    // Last, because ShowHead uses the labels, the view and the buttons made above.
    Clear();
}

void FilesPane::Show(files::Volume volume, files::Catalogue catalogue, std::string imageFile) {
    // Kept for later saves. The list is given the member, since the parameter has been moved from
    // by then.
    volume_ = std::move(volume);
    imageFile_ = std::move(imageFile);
    list_.Show(volume_, std::move(catalogue));
    ShowHead();
}

void FilesPane::ShowNote(const std::string& note) {
    list_.ShowNote(note);
    // Drops the former image along with its list, so that no later save can work on it.
    volume_ = {};
    imageFile_.clear();
    ShowHead();
}

void FilesPane::Clear() {
    list_.Clear();
    volume_ = {};
    imageFile_.clear();
    ShowHead();
}

// Show, ShowNote and Clear end here, so that heading, status, rows and buttons change together
// after the list has its new content.
void FilesPane::ShowHead() {
    QString head;
    for (const auto& line : list_.HeadLines()) head += (head.isEmpty() ? "" : "\n") + Text(line);
    if (head.isEmpty()) head = tr("The files of an analysed image show here.");
    Head->setText(head);
    Head->setToolTip(Text(list_.HeadTip()));
    Status->clear();
    View->Refresh();
    EnableButtons();
}

void FilesPane::EnableButtons() {
    SaveFileButton->setEnabled(list_.Saveable(list_.SelectedFile()));
    const auto& files = list_.Files().Files;
    // One entry that is not a folder is enough, deleted files included; an empty list disables the
    // button.
    SaveAllButton->setEnabled(
        std::any_of(files.begin(), files.end(), [](const auto& file) { return !file.Folder; }));
}

// Brings status and buttons in line with the selection before the signal goes out; byUser lets
// receivers tell a choice made here from one that followed a sector.
void FilesPane::Selected(bool byUser) {
    const std::size_t file = list_.SelectedFile();
    Status->setText(file == files::NoFile ? QString() : Text(list_.Summary(file)));
    Status->setToolTip(Status->text());
    EnableButtons();
    emit selectionChanged(file, byUser);
}

void FilesPane::ShowSector(std::uint32_t sector) {
    if (!list_.HasCatalogue()) return;
    const files::SectorRole role = list_.RoleOf(sector);
    // A sector that belongs to no file clears the selection.
    const std::size_t file = role.Use == files::SectorUse::File ? role.File : files::NoFile;
    const bool changed = list_.SelectFile(file);
    View->Refresh();
    if (changed) Selected(false);
    // Must follow Selected, which empties the status when no file is selected. It runs even if the
    // selection did not change, as another sector may have another role.
    if (file == files::NoFile) {
        Status->setText(Text(list_.RoleText(sector)));
        Status->setToolTip(Status->text());
    }
}

void FilesPane::ChooseFile(std::size_t file) {
    // Choosing the file already selected sends no second signal.
    if (!list_.SelectFile(file)) return;
    View->Refresh();
    Selected(true);
}

void FilesPane::SaveSelected() {
    // Checked again here because the list's Save action arrives without passing the button's
    // enabled state.
    if (list_.Saveable(list_.SelectedFile()))
        files::SaveWithDialogs(volume_, list_.Files(), list_.SelectedFile(), imageFile_, dialogs_);
}

void FilesPane::SaveAll() {
    if (list_.HasCatalogue())
        files::SaveAllWithDialogs(volume_, list_.Files(), imageFile_, dialogs_);
}

} // namespace common::qt
