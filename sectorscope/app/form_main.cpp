#include "form_main.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "common/file_layer.h"
#include "common/options.h"
#include "help_text.h"
#include "line_text.h"

namespace sectorscope::app {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

constexpr int ClientWidth = 580;
constexpr int ClientHeight = 380;
constexpr int Spacing = 6;
constexpr int StatusBarHeight = 30;
constexpr int Panel0Width = 150;
constexpr int Panel1Width = 50;
// The progress bar's place over the status bar.
constexpr int ProgressLeft = 155;
constexpr int ProgressRightGap = 24;
constexpr int ProgressTop = 5;
constexpr int ProgressHeight = 20;

QFont ReportFont() {
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QString Text(std::string_view bytes) {
    return LineText(bytes);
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

TFormMain::TFormMain(const Analyzers& analyzers, QWidget* parent)
    : QMainWindow(parent), analyzers_(analyzers) {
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
    connect(Label2, &ClickableLabel::clicked, this, &TFormMain::Label2Click);
    top->addWidget(Label1, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    top->addWidget(Label2, 0, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(top);

    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(2);
    CheckBox2 = new QCheckBox(QStringLiteral("Save log to file"), client);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("Save data dump in .xdi file"), client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    boxes->addWidget(CheckBox2);
    boxes->addWidget(CheckBox1);
    column->addLayout(boxes);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setFont(ReportFont());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A drop anywhere on the window counts, the report view included.
    Memo1->setAcceptDrops(false);
    Memo1->viewport()->setAcceptDrops(true);
    Memo1->viewport()->installEventFilter(this);
    column->addWidget(Memo1, 1);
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
    resize(ClientWidth, ClientHeight);
    PlaceProgressBar();
}

void TFormMain::FormCreate(const std::vector<std::string>& arguments) {
    Label2Click();
    if (arguments.empty()) return;
    if (common::HasOption(arguments, 'l', "log")) CheckBox2->setChecked(true);
    if (common::HasOption(arguments, 'd', "dump")) CheckBox1->setChecked(true);
    if (common::FileExists(arguments.front())) FormDropFiles({arguments.front()});
    // Never shorter than the view's text, so this is its end.
    MoveCaret(report_.TextLength());
}

void TFormMain::Label2Click() {
    SetStatusText("");
    SetStatusHint("");
    HideProgress();
    ClearReport();
    AddLine(HelpText().toStdString());
    MoveCaret(0);
}

// Nothing is painted while an operation runs, so the view takes its lines in
// one go when the operation returns, or before a message box shows them.
DropResult TFormMain::FormDropFiles(const std::vector<std::string>& FileNames) {
    struct WholeOperation {
        TFormMain& form;
        int depth;
        ~WholeOperation() {
            // Also ends any update that the operation left open.
            form.updateDepth_ = depth;
            if (depth == 0) form.SyncView();
        }
    } operation{*this, updateDepth_};
    ++updateDepth_;
    return sectorscope::FormDropFiles(*this, FileNames, analyzers_);
}

void TFormMain::ClearReport() {
    report_.Clear();
    viewStale_ = true;
    if (updateDepth_ == 0) SyncView();
}

void TFormMain::AddLine(std::string_view text) {
    report_.Add(text);
    if (updateDepth_ == 0) SyncView();
}

void TFormMain::BeginUpdate() {
    ++updateDepth_;
}

void TFormMain::EndUpdate() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ == 0) SyncView();
}

// The view follows the report in one edit: appended lines go in as one text,
// a cleared report is set anew.
void TFormMain::SyncView() {
    if (viewStale_) {
        Memo1->setPlainText(JoinedLines(report_));
        viewStale_ = false;
    } else if (shownLines_ < report_.Count()) {
        QString added = JoinedLines(report_, shownLines_);
        if (shownLines_ > 0) added.prepend(u'\n');
        QTextCursor end(Memo1->document());
        end.movePosition(QTextCursor::End);
        end.insertText(added);
    }
    shownLines_ = report_.Count();
    if (pendingCaret_ >= 0) {
        const auto caret = pendingCaret_;
        pendingCaret_ = -1;
        ApplyCaret(caret);
    }
}

void TFormMain::SetStatusText(std::string_view text) {
    StatusPanel0->setText(Text(text));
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
    SyncView();
    messageSink_(MessageKind::Message, Text(text));
}

void TFormMain::ShowError(std::string_view text) {
    SyncView();
    messageSink_(MessageKind::Error, Text(text));
}

void TFormMain::ShowBox(MessageKind kind, const QString& text) {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TFormMain::SaveReport(const std::string& fileName) {
    common::SaveLines(fileName, report_);
}

bool TFormMain::IsDumpWanted() const {
    return CheckBox1->isChecked();
}

bool TFormMain::IsLogWanted() const {
    return CheckBox2->isChecked();
}

void TFormMain::MoveCaret(std::int64_t characterIndex) {
    if (updateDepth_ != 0 || viewStale_ || shownLines_ != report_.Count())
        pendingCaret_ = characterIndex;
    else
        ApplyCaret(characterIndex);
}

void TFormMain::ApplyCaret(std::int64_t characterIndex) {
    const std::int64_t end = Memo1->document()->characterCount() - 1;
    QTextCursor caret = Memo1->textCursor();
    caret.setPosition(static_cast<int>(std::clamp<std::int64_t>(characterIndex, 0, end)));
    Memo1->setTextCursor(caret);
    Memo1->ensureCursorVisible();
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
        FormDropFiles(names);
        return true;
    }
    default:
        return false;
    }
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1->viewport() && DropEvent(event)) return true;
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
    Memo1->ensureCursorVisible();
}

} // namespace sectorscope::app
