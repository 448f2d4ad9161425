#include "form_main.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "common/file_layer.h"
#include "common/qt/files_pane.h"
#include "common/view_text.h"
#include "help_text.h"
#include "map_pane.h"
#include "report_pane.h"
#include "sectorscope/help_text.h"
#include "sectorscope/shell/files_pane_model.h"
#include "sectorscope/shell/form_layout.h"

namespace sectorscope::app {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

using namespace sectorscope::layout;

// What the map pane adds to the window's width when it shows.
constexpr int MapPaneWidth = 440;
// A map has two sides one above the other: the window grows to this height to show them.
constexpr int MapWindowHeight = 600;
const QString MapShownKey = QStringLiteral("window/mapShown");
// A list of files below the report: the window grows to this height to show both.
constexpr int FilesWindowHeight = 640;
const QString FilesShownKey = QStringLiteral("window/filesShown");

QSettings Settings() {
    return QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"));
}

QFont ReportFont() {
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Taken as it is: a byte-order mark at the start is content here.
QString FromUtf16(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QString Text(std::string_view bytes) {
    return FromUtf16(common::ViewText(bytes));
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> names;
    if (!data || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
    return names;
}

int ShownPercent(const QProgressBar* bar) {
    const qint64 span = qint64(bar->maximum()) - bar->minimum();
    if (span <= 0) return 0;
    return int((qint64(bar->value()) - bar->minimum()) * 100 / span);
}

} // namespace

TFormMain::TFormMain(std::span<const FormatRow> formats, QWidget* parent)
    : QMainWindow(parent), FormWindow(*this, HelpText().toStdString(), formats) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Sectorscope"));
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(Spacing, Spacing, Spacing, Spacing);
    column->setSpacing(Spacing);

    // Both labels share the top row: one centred on the window, one in its corner.
    auto* top = new QGridLayout;
    top->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(
        QStringLiteral(
            "Drop Image file to window (or log file for FDI or DSK file recovering from .xdi)"),
        client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new ClickableLabel(QStringLiteral("( ? )"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QString::fromUtf8(sectorscope::HelpLabelHint));
    connect(Label2, &ClickableLabel::clicked, this, [this] { Label2Click(); });
    top->addWidget(Label1, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    top->addWidget(Label2, 0, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(top);

    // The map's box shares the first row, so that the report keeps its place.
    auto* boxes = new QGridLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setVerticalSpacing(2);
    CheckBox2 = new QCheckBox(QStringLiteral("Save log to file"), client);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("Save data dump in .xdi file"), client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox3 = new QCheckBox(QStringLiteral("Show disk map"), client);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("Show files"), client);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    boxes->addWidget(CheckBox2, 0, 0);
    boxes->addWidget(CheckBox1, 1, 0);
    boxes->addWidget(CheckBox3, 0, 1, Qt::AlignLeft);
    boxes->addWidget(CheckBox4, 1, 1, Qt::AlignLeft);
    // Save as... stands apart from the boxes: it acts now, on the whole image.
    Button1 = new QPushButton(Text(convert::SaveAsCaption), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setEnabled(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    boxes->addWidget(Button1, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    boxes->setColumnStretch(0, 1);
    boxes->setHorizontalSpacing(2 * Spacing);
    column->addLayout(boxes);

    Memo1 = new ReportPane(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(ReportFont());
    Memo1->setAcceptDrops(false);
    Memo1->viewport()->setAcceptDrops(true);
    Memo1->viewport()->installEventFilter(this);
    MapPane1 = new MapPane(client);
    MapPane1->setAcceptDrops(true);
    MapPane1->installEventFilter(this);
    FilesPane1 = new common::qt::FilesPane(client);
    FilesPane1->setAcceptDrops(true);
    FilesPane1->View->viewport()->setAcceptDrops(true);
    FilesPane1->View->viewport()->installEventFilter(this);
    // Report and map share what the window gains, the map the larger part; the files take
    // the lower part of the report's side.
    auto* reportSide = new QVBoxLayout;
    reportSide->setSpacing(Spacing);
    reportSide->addWidget(Memo1, 3);
    reportSide->addWidget(FilesPane1, 2);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(Spacing);
    panes->addLayout(reportSide, 2);
    panes->addWidget(MapPane1, 3);
    column->addLayout(panes, 1);
    connect(MapPane1, &MapPane::lineChosen, this, &TFormMain::SelectReportLine);
    connect(MapPane1, &MapPane::sectorChosen, FilesPane1, &common::qt::FilesPane::ShowSector);
    connect(Memo1, &ReportPane::caretLineChanged, this, &TFormMain::CaretLineChanged);
    connect(FilesPane1, &common::qt::FilesPane::selectionChanged, this, &TFormMain::FileSelected);
    setCentralWidget(client);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(Panel0Width);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setFixedWidth(Panel1Width);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    setStatusBar(StatusBar1);

    // Not managed by the status bar's layout: it lies over the panels.
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    StatusBar1->installEventFilter(this);

    messageSink_ = [this](MessageKind kind, const QString& text) { ShowBox(kind, text); };
    saveDialog_ = [this](const QString& proposed, const QString& filters, QString& filter) {
        return QFileDialog::getSaveFileName(this, Text(convert::SaveAsCaption), proposed, filters,
                                            &filter);
    };
    resize(ClientWidth, ClientHeight);
    SetMinimumClientSize();
    PlaceProgressBar();

    // Until asked for, the window stays the one people know.
    const bool mapShown = Settings().value(MapShownKey, false).toBool();
    MapPane1->setVisible(false);
    CheckBox3->setChecked(mapShown);
    if (mapShown) SetMapShown(true);
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool shown) {
        SetMapShown(shown);
        Settings().setValue(MapShownKey, shown);
    });
    const bool filesShown = Settings().value(FilesShownKey, false).toBool();
    FilesPane1->setVisible(false);
    CheckBox4->setChecked(filesShown);
    if (filesShown) SetFilesShown(true);
    connect(CheckBox4, &QCheckBox::toggled, this, [this](bool shown) {
        SetFilesShown(shown);
        Settings().setValue(FilesShownKey, shown);
    });
}

// The window grows for the pane and shrinks by as much: hidden, it is as it was.
void TFormMain::SetMapShown(bool shown) {
    if (CheckBox3->isChecked() != shown) CheckBox3->setChecked(shown);
    if (MapPane1->isVisibleTo(this) == shown) return;
    QSize wanted = size() - mapGrowth_;
    if (shown) {
        wanted = QSize(width() + MapPaneWidth + Spacing, std::max(height(), MapWindowHeight));
        if (const QScreen* where = screen())
            wanted = wanted.boundedTo(where->availableGeometry().size());
        wanted = wanted.expandedTo(size());
    }
    MapPane1->setVisible(shown);
    mapGrowth_ = shown ? wanted - size() : QSize(0, 0);
    resize(wanted.expandedTo(minimumSize()));
}

bool TFormMain::IsMapShown() const {
    return MapPane1->isVisibleTo(this);
}

// As the map: the window grows for the pane and shrinks by as much.
void TFormMain::SetFilesShown(bool shown) {
    if (CheckBox4->isChecked() != shown) CheckBox4->setChecked(shown);
    if (FilesPane1->isVisibleTo(this) == shown) return;
    QSize wanted = size() - filesGrowth_;
    if (shown) {
        wanted = QSize(width(), std::max(height(), FilesWindowHeight));
        if (const QScreen* where = screen())
            wanted = wanted.boundedTo(where->availableGeometry().size());
        wanted = wanted.expandedTo(size());
    }
    FilesPane1->setVisible(shown);
    filesGrowth_ = shown ? wanted - size() : QSize(0, 0);
    resize(wanted.expandedTo(minimumSize()));
    // A disk dropped while the pane was hidden kept no bytes: the pane says so.
    if (shown && !FilesPane1->List().HasCatalogue()) ShowFiles();
}

bool TFormMain::IsFilesShown() const {
    return FilesPane1->isVisibleTo(this);
}

bool TFormMain::IsSectorDataWanted() const {
    return IsFilesShown();
}

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    ShowMap(FormWindow::FormCreate(arguments));
    EnableSaveAs();
}

void TFormMain::ClearReport() {
    FormWindow::ClearReport();
    // The list's volume points into the map's disk: it goes first.
    FilesPane1->Clear();
    MapPane1->Clear();
}

void TFormMain::DropFiles(const std::vector<std::string>& names) {
    ShowMap(ShowDrop(names));
    EnableSaveAs();
}

void TFormMain::EnableSaveAs() {
    Button1->setEnabled(!SavableImage().empty());
}

void TFormMain::Button1Click() {
    if (SavableImage().empty()) return;
    QStringList filters;
    for (const auto& filter : convert::SaveAsFilters()) filters << Text(filter.Title);
    QString chosen = filters.front();
    const QString proposed =
        QString::fromStdString(convert::ProposedName(SavableImage(), convert::Target::Edsk));
    const QString name = saveDialog_(proposed, filters.join(QStringLiteral(";;")), chosen);
    if (name.isEmpty()) return;
    const auto& filter =
        convert::SaveAsFilters()[std::size_t(std::max<qsizetype>(filters.indexOf(chosen), 0))];
    std::string target = name.toStdString();
    // A name without an extension gets the format's.
    if (common::ExtractFileExt(target).empty())
        target += std::string(convert::InfoOf(filter.Kind).Extension);
    SaveAs(filter.Kind, target);
}

// An ignored drop leaves the report, and so its map, as they were.
void TFormMain::ShowMap(DropResult result) {
    if (result.Outcome == DropOutcome::Ignored) return;
    FilesPane1->Clear();
    diskFormat_ = result.Format;
    MapPane1->SetDisk(std::move(result.Disk));
    MapPane1->MarkLine(static_cast<std::uint32_t>(Memo1->Model().Caret().Line));
    ShowFiles();
}

void TFormMain::ShowFiles() {
    if (!IsFilesShown()) return;
    const DiskModel& disk = MapPane1->Disk();
    auto files = map::ReadDiskFiles(disk, diskFormat_);
    if (files.Read)
        FilesPane1->Show(std::move(files.Volume), std::move(files.Catalogue), disk.ImageName());
    else if (!files.Note.empty())
        FilesPane1->ShowNote(files.Note);
    else
        FilesPane1->Clear();
}

void TFormMain::FileSelected(std::size_t file, bool byUser) {
    const auto& list = FilesPane1->List();
    MapPane1->Outline(list.SectorsOf(file));
    if (!byUser) return;
    const auto line = map::LineOfFile(MapPane1->Disk(), list, file);
    if (!line || *line >= Memo1->Model().LineCount()) return;
    // The list keeps the keyboard: its arrows walk the files while the report follows.
    followingFile_ = true;
    Memo1->SelectLine(*line);
    followingFile_ = false;
}

void TFormMain::CaretLineChanged(int line) {
    MapPane1->MarkLine(static_cast<std::uint32_t>(line));
    if (followingFile_ || !IsFilesShown() || line < 0) return;
    if (const auto sector = map::SectorOfLine(MapPane1->Disk(), static_cast<std::uint32_t>(line)))
        FilesPane1->ShowSector(*sector);
}

void TFormMain::SelectReportLine(int line) {
    if (line < 0 || std::size_t(line) >= Memo1->Model().LineCount()) return;
    Memo1->SelectLine(std::size_t(line));
    Memo1->setFocus(Qt::MouseFocusReason);
}

// Below this "( ? )" would cover the centred label, or the report would vanish.
void TFormMain::SetMinimumClientSize() {
    const int labels = Label1->sizeHint().width() + 2 * (Label2->sizeHint().width() + Spacing);
    const int width = std::max(labels, ProgressLeft + ProgressRightGap + 50) + 2 * Spacing;
    const int reportLines = ReportLinesAtLeast * QFontMetrics(Memo1->font()).lineSpacing();
    const int height = Label1->sizeHint().height() + CheckBox2->sizeHint().height() +
                       CheckBox1->sizeHint().height() + reportLines + StatusBarHeight + 6 * Spacing;
    setMinimumSize(width, height);
}

void TFormMain::ShowAll(const common::ReportBuffer& report) {
    Memo1->ShowAll(report);
}

void TFormMain::Append(const common::ReportBuffer& report, std::size_t first) {
    Memo1->Append(report, first);
}

void TFormMain::SetStatusText(std::string_view text) {
    statusText_ = Text(text);
    ShowElidedStatus();
}

// The hint keeps the whole name.
void TFormMain::ShowElidedStatus() {
    const int width = StatusPanel0->contentsRect().width() - 2 * StatusPanel0->margin();
    StatusPanel0->setText(
        StatusPanel0->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, width));
}

void TFormMain::SetStatusHint(std::string_view text) {
    StatusBar1->setToolTip(Text(text));
}

void TFormMain::RedrawStatusBar() {
    StatusBar1->repaint();
}

void TFormMain::ShowProgress() {
    ProgressBar1->show();
    ProgressBar1->raise();
}

void TFormMain::HideProgress() {
    ProgressBar1->hide();
}

void TFormMain::SetProgressMin(std::int32_t value) {
    const int before = ShownPercent(ProgressBar1);
    ProgressBar1->setMinimum(value);
    RepaintProgressWhenMoved(before);
}

void TFormMain::SetProgressMax(std::int32_t value) {
    const int before = ShownPercent(ProgressBar1);
    ProgressBar1->setMaximum(value);
    RepaintProgressWhenMoved(before);
}

void TFormMain::SetProgressPosition(std::int32_t value) {
    const int before = ShownPercent(ProgressBar1);
    ProgressBar1->setValue(value);
    RepaintProgressWhenMoved(before);
}

// No events are processed while an analysis runs, so the bar is painted at
// once, but only when the picture changes.
void TFormMain::RepaintProgressWhenMoved(int before) {
    if (ProgressBar1->isVisible() && ShownPercent(ProgressBar1) != before) ProgressBar1->repaint();
}

// The view shows the lines that led to the message while it is up.
void TFormMain::ShowMessage(std::string_view text) {
    ShowReportNow();
    messageSink_(MessageKind::Message, Text(text));
}

void TFormMain::ShowError(std::string_view text) {
    ShowReportNow();
    messageSink_(MessageKind::Error, Text(text));
}

// Before the window first shows (the command line's file), a box over it would stand alone at
// the screen's corner: it goes to the screen's centre, where the window then appears.
void TFormMain::ShowBox(MessageKind kind, const QString& text) {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    windowTitle(), text, QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

bool TFormMain::IsDumpWanted() const {
    return CheckBox1->isChecked();
}

bool TFormMain::IsLogWanted() const {
    return CheckBox2->isChecked();
}

void TFormMain::SetDumpWanted(bool wanted) {
    CheckBox1->setChecked(wanted);
}

void TFormMain::SetLogWanted(bool wanted) {
    CheckBox2->setChecked(wanted);
}

void TFormMain::PlaceCaret(std::int64_t index) {
    Memo1->PlaceCaret(index);
}

void TFormMain::PlaceProgressBar() {
    const int width = StatusBar1->width() - ProgressLeft - ProgressRightGap;
    ProgressBar1->setGeometry(ProgressLeft, ProgressTop, std::max(width, 0), ProgressHeight);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    DropEvent(event);
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
    DropEvent(event);
}

void TFormMain::dropEvent(QDropEvent* event) {
    DropEvent(event);
}

// Drag and drop on the window and on the report view alike; true when handled.
bool TFormMain::DropEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (LocalFiles(drag->mimeData()).empty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto names = LocalFiles(drop->mimeData());
        if (names.empty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        DropFiles(names);
        return true;
    }
    default:
        return false;
    }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Memo1->viewport() || watched == MapPane1 ||
         watched == FilesPane1->View->viewport()) &&
        DropEvent(event))
        return true;
    if (watched == StatusBar1 && event->type() == QEvent::Resize) PlaceProgressBar();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    if (const QScreen* where = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    // The view has its size only now: bring the caret into view again.
    Memo1->BringCaretIntoSight();
}

} // namespace sectorscope::app
