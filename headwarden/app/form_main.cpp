/*
 * Shows the report on a disk image's header and, on request, the image's files below it. Drops and
 * command line arguments go to reader_, which answers through the WindowOps methods; only after it
 * returns does the form store the drop and call ShowFiles. That order matters, as ClearReport
 * empties dropped_ and disk_. The report is held twice, as bytes in report_ for the log and as
 * text in Memo1, and both are changed together. No Qt layout arranges the controls: PlaceControls
 * computes their positions from the window's size.
 */
#include "form_main.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTextCursor>
#include <QTranslator>
#include <QUrl>

#include "common/options.h"
#include "common/qt/files_pane.h"
#include "common/view_text.h"
#include "headwarden/texts.h"

namespace headwarden {

namespace {

constexpr int Spacing = 6;
// With the files below the values the window grows to this height.
constexpr int FilesWindowHeight = 650;
const QString FilesShownKey = QStringLiteral("window/filesShown");

QSettings Settings() {
    return QSettings(QStringLiteral("headwarden"), QStringLiteral("headwarden"));
}
constexpr int StatusBarHeight = 22;

// The length goes along because a string_view need not end in a zero byte. Bytes that are not
// valid UTF-8 become replacement characters, so the result cannot always be turned back into the
// original.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// translate returns the source text where no translation is installed. The lookup happens once,
// while the form is constructed, so a translator installed later does not reach the reader's
// texts.
Texts TranslatedTexts() {
    const auto translate = [](const char* text) {
        return Utf8(QCoreApplication::translate("TFormMain", text));
    };
    return {translate(helptext), translate(message1), translate(message2)};
}

void ShowBox(QWidget* parent, MessageKind kind, const QString& text) {
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
    else
        QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}

} // namespace

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TFormMain::TFormMain(std::unique_ptr<Companion> companion, QWidget* parent)
    : QWidget(parent), messageSink_(ShowBox) {
    setObjectName("FormMain");
    setWindowTitle("Headwarden");
    setAcceptDrops(true);

    Label1 = new QLabel("Drop Image file to window", this);
    Label1->setObjectName("Label1");
    Label2 = new TClickLabel("( ? )", this);
    Label2->setObjectName("Label2");
    Label2->setCursor(Qt::PointingHandCursor);
    CheckBox1 = new QCheckBox("Save log to file", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox2 = new QCheckBox("Show files", this);
    CheckBox2->setObjectName("CheckBox2");
    ButtonCopy2Kalinor = new QPushButton(this);
    ButtonCopy2Kalinor->setObjectName("ButtonCopy2Kalinor");
    ButtonCopy2Kalinor->setFixedSize(18, 18);
    ButtonCopy2Kalinor->setToolTip("Copy DPH, DPB parameters to Kalinor");
    ButtonCopy2Kalinor->setEnabled(false);
    ButtonCopy2Kalinor->setVisible(false);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // Read-only still lets the keyboard move, select and copy.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Courier New");
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    Memo1->setFont(font);
    FilesPane1 = new common::qt::FilesPane(this);
    FilesPane1->setVisible(false);

    Label2->setToolTip(HelpLabelHint);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setStyleSheet("QStatusBar::item { border: none; }");
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setIndent(Spacing / 2);
    StatusBar1->addWidget(StatusPanel0, 1);

    connect(Label2, &TClickLabel::clicked, this, &TFormMain::Label2Click);
    connect(ButtonCopy2Kalinor, &QPushButton::clicked, this, &TFormMain::ButtonCopy2KalinorClick);

    // The companion is built on *windowSystem_, and the header declares windowSystem_, companion_
    // and reader_ in that order: they are destroyed in reverse, the reader first.
    if (!companion) {
        windowSystem_ = MakePlatformWindowSystem();
        companion = std::make_unique<WindowSystemCompanion>(*windowSystem_);
    }
    companion_ = std::move(companion);
    reader_ = std::make_unique<HeaderReader>(*this, *companion_, TranslatedTexts());

    resize(340, 390);
    SetMinimumClientSize();
    // A window not yet shown gets no resizeEvent from resize, so the first placement is made here.
    PlaceControls();

    // Until asked for, the window stays the one people know.
    const bool filesShown = Settings().value(FilesShownKey, false).toBool();
    // Ticked before the signal is connected: restoring the choice must not write it back to the
    // settings, so SetFilesShown is called directly instead.
    CheckBox2->setChecked(filesShown);
    if (filesShown) SetFilesShown(true);
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool shown) {
        SetFilesShown(shown);
        Settings().setValue(FilesShownKey, shown);
    });
}

// The window grows for the pane and shrinks by as much: hidden, it is as it was.
void TFormMain::SetFilesShown(bool shown) {
    // When the box differs, setChecked fires toggled, whose handler enters this method again, does
    // the work and keeps the choice; the outer call then finds the pane as wanted and returns at
    // the next check.
    if (CheckBox2->isChecked() != shown) CheckBox2->setChecked(shown);
    if (FilesPane1->isVisibleTo(this) == shown) return;
    // Hiding takes back just what showing added: grown from 390 to 650, filesGrowth_ is 260; if
    // the user has since made the window 700 high, it ends at 440.
    int wanted = height() - filesGrowth_;
    if (shown) {
        wanted = std::max(height(), FilesWindowHeight);
        if (const QScreen* where = screen())
            wanted = std::min(wanted, where->availableGeometry().height());
        wanted = std::max(wanted, height());
    }
    FilesPane1->setVisible(shown);
    filesGrowth_ = shown ? wanted - height() : 0;
    resize(width(), std::max(wanted, minimumHeight()));
    // resize may leave the size unchanged, as for a window already 700 high, and then brings no
    // resizeEvent to make room for the pane.
    PlaceControls();
    if (shown) ShowFiles();
}

bool TFormMain::IsFilesShown() const {
    return FilesPane1->isVisibleTo(this);
}

void TFormMain::ShowFiles() {
    // The image is read only when the pane shows, and a disk once read stays in disk_ until
    // ClearReport. A drop that gave only a note leaves disk_ empty and is read again when the pane
    // is next shown.
    if (!IsFilesShown() || disk_) return;
    auto found = ReadDropFiles(droppedFile_, dropped_);
    if (found.Disk) {
        // Moved into the member before Show: the pane goes on pointing into the disk, which has to
        // outlive `found`.
        disk_ = std::move(found.Disk);
        FilesPane1->Show(disk_->Volume(), disk_->Catalogue(), droppedFile_);
    } else if (!found.Note.empty()) {
        FilesPane1->ShowNote(found.Note);
    }
}

// Below this the labels, or the check box and the button, would overlap.
void TFormMain::SetMinimumClientSize() {
    // Label1 is centred, so Label2's width and gap count on both sides. With widths of 150 and 30
    // the minimum is 150 + 2 * 36 + 12 = 234: Label1 then ends at 192 and Label2 starts at 198.
    const int labels = Label1->sizeHint().width() + 2 * (Label2->sizeHint().width() + Spacing);
    const int boxRow = CheckBox1->sizeHint().width() + CheckBox2->sizeHint().width() +
                       ButtonCopy2Kalinor->width() + 2 * Spacing;
    const int reportLines = 4 * QFontMetrics(Memo1->font()).lineSpacing();
    setMinimumSize(std::max(labels, boxRow) + 2 * Spacing,
                   Label1->sizeHint().height() + CheckBox1->sizeHint().height() + reportLines +
                       StatusBarHeight + 3 * Spacing);
}

TFormMain::~TFormMain() = default;

void TFormMain::FormCreate(const QStringList& arguments) {
    std::vector<std::string> names;
    for (const auto& argument : arguments) names.push_back(Utf8(argument));
    dropped_ = reader_->FormCreate(names);
    if (dropped_.Outcome == DropOutcome::Ignored) return;
    droppedFile_ = common::FileArgument(names).value_or("");
    ShowFiles();
}

void TFormMain::FormDropFiles(const QStringList& FileNames) {
    std::vector<std::string> names;
    for (const auto& name : FileNames) names.push_back(Utf8(name));
    auto result = reader_->FormDropFiles(names);
    // An ignored drop leaves the report, and so its files, as they were.
    if (result.Outcome == DropOutcome::Ignored) return;
    dropped_ = std::move(result);
    // A drop of several files is about its first. The list must not be empty here; dropEvent
    // returns before the call when no local file is left.
    droppedFile_ = names.front();
    ShowFiles();
}

void TFormMain::Label2Click() {
    reader_->Label2Click();
}

void TFormMain::ButtonCopy2KalinorClick() {
    reader_->ButtonCopy2KalinorClick();
}

void TFormMain::ClearReport() {
    report_.Clear();
    Memo1->clear();
    // The pane's volume points into disk_, so the pane is emptied before the disk goes.
    FilesPane1->Clear();
    disk_.reset();
    dropped_ = {};
}

void TFormMain::AddLine(std::string_view text) {
    for (const auto& line : common::SplitCrLf(text)) {
        report_.Add(line);
        Memo1->appendPlainText(Utf8(line));
    }
}

// A header's report is a few lines: the view is set anew.
void TFormMain::TakeBackLines(std::size_t count) {
    report_.RemoveLast(count);
    QStringList lines;
    for (std::size_t i = 0; i < report_.Count(); ++i) lines << Utf8(report_.Line(i));
    Memo1->setPlainText(lines.join(u'\n'));
}

void TFormMain::SaveReport(const std::string& fileName, const std::string& input) {
    common::SaveLines(fileName, report_, {input});
}

bool TFormMain::IsLogWanted() const {
    return CheckBox1->isChecked();
}

void TFormMain::SetLogWanted(bool wanted) {
    CheckBox1->setChecked(wanted);
}

void TFormMain::SetCopyButtonEnabled(bool enabled) {
    ButtonCopy2Kalinor->setEnabled(enabled);
}

void TFormMain::SetCopyButtonVisible(bool visible) {
    ButtonCopy2Kalinor->setVisible(visible);
}

void TFormMain::ShowFileName(std::string_view name) {
    const std::u16string shown = common::ViewText(name);
    fileName_ = QString(reinterpret_cast<const QChar*>(shown.data()), qsizetype(shown.size()));
    StatusBar1->setToolTip(fileName_);
    ShowElidedName();
}

// The hint keeps the whole name.
void TFormMain::ShowElidedName() {
    const int room = StatusPanel0->contentsRect().width();
    // Elided anew from the whole name each time, so a widened window shows more of it again; at
    // least one pixel is asked for, as the panel may have no width yet.
    StatusPanel0->setText(
        StatusPanel0->fontMetrics().elidedText(fileName_, Qt::ElideMiddle, std::max(room, 1)));
}

void TFormMain::MoveCaretToStart() {
    Memo1->moveCursor(QTextCursor::Start);
}

void TFormMain::MoveCaretToEnd() {
    Memo1->moveCursor(QTextCursor::End);
}

// Before the window first shows (the command line's file), a box over it would stand alone at
// the screen's corner: without a parent it is centred on the screen.
void TFormMain::ShowMessage(std::string_view text) {
    messageSink_(isVisible() ? this : nullptr, MessageKind::Information, Utf8(text));
}

void TFormMain::ShowError(std::string_view text) {
    messageSink_(isVisible() ? this : nullptr, MessageKind::Error, Utf8(text));
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TFormMain::PlaceControls() {
    const int w = width();
    Label1->adjustSize();
    Label1->move((w - Label1->width()) / 2, Spacing);
    Label2->adjustSize();
    Label2->move(w - Label2->width() - Spacing, Spacing);
    CheckBox1->adjustSize();
    // bottom() is the last pixel row inside the rectangle, hence the + 1: a label at 6 and 16 high
    // ends at 21, and the row starts at 28.
    const int row = Label1->geometry().bottom() + 1 + Spacing;
    CheckBox1->move(Spacing, row);
    const int rowHeight = std::max(CheckBox1->height(), ButtonCopy2Kalinor->height());
    ButtonCopy2Kalinor->move(w - ButtonCopy2Kalinor->width() - Spacing,
                             row + (rowHeight - ButtonCopy2Kalinor->height()) / 2);
    CheckBox2->adjustSize();
    CheckBox2->move(ButtonCopy2Kalinor->x() - Spacing - CheckBox2->width(),
                    row + (rowHeight - CheckBox2->height()) / 2);
    const int memoTop = row + rowHeight + Spacing;
    const int statusTop = height() - StatusBarHeight;
    const int room = std::max(0, statusTop - memoTop);
    // The files take the lower half below the values.
    const int filesHeight = IsFilesShown() ? (room - Spacing) / 2 : 0;
    // The odd pixel goes to the memo: a room of 301 gives the files 147 and the memo 148.
    const int memoHeight = IsFilesShown() ? room - Spacing - filesHeight : room;
    Memo1->setGeometry(Spacing, memoTop, std::max(0, w - 2 * Spacing), memoHeight);
    if (IsFilesShown())
        FilesPane1->setGeometry(Spacing, memoTop + memoHeight + Spacing,
                                std::max(0, w - 2 * Spacing), filesHeight);
    StatusBar1->setGeometry(0, statusTop, w, StatusBarHeight);
    ShowElidedName();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop unless the drag was accepted here. Web links pass too and are sorted out
    // in dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile());
    if (names.isEmpty()) return;
    event->acceptProposedAction();
    FormDropFiles(names);
}

// load tries longer locale names before shorter ones, such as headwarden_ru_RU and then
// headwarden_ru. The application keeps a pointer, not a copy, so `translator` must live as long as
// it is in use; on false the texts stay in English.
bool InstallTranslation(QCoreApplication& application, const QLocale& locale,
                        QTranslator& translator) {
    if (!translator.load(locale, "headwarden", "_", ":/i18n")) return false;
    return application.installTranslator(&translator);
}

} // namespace headwarden
