// The window under the offscreen platform: drops, the command line, the help
// text and the window operations as the core uses them.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>

#include "common/file_layer.h"
#include "common/tests/temp_folder.h"
#include "form_main.h"
#include "help_text.h"
#include "map_pane.h"
#include "report_pane.h"
#include "sectorscope/map/map_pane_model.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/stand_in_formats.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/generators.h"

using common::testing::ReadBytes;
using common::testing::TempFolder;
using sectorscope::app::MessageKind;
using sectorscope::app::TFormMain;

namespace {

// The last index is 199, which is why the drop test expects FakeTracks - 1 as both maximum and
// final value of the bar. The scrolling tests also need a report taller than the view, so this
// number cannot shrink to a handful.
constexpr int FakeTracks = 200;

// Stands in for a format's analyser: the calls a real one makes, in its order.
void FakeAnalysis(sectorscope::DropContext& context) {
    auto& window = context.Window;
    sectorscope::BeginAnalysis(context);
    window.AddLine("FDI file detected.");
    {
        // The braces end the bulk update before FinishAnalysis runs, so the closing lines of the
        // report are added outside it.
        sectorscope::BulkUpdate bulk(window);
        // Position, then range, then visibility: the bar is at zero with its new range before
        // anyone sees it, even if an earlier drop left it full.
        window.SetProgressPosition(0);
        window.SetProgressMax(FakeTracks - 1);
        window.ShowProgress();
        for (int track = 0; track < FakeTracks; ++track) {
            window.AddLine("Track " + std::to_string(track));
            window.SetProgressPosition(track);
        }
    }
    // The callback supplies the dump's content. With the dump option set these seven bytes are
    // what the command line test reads back from disk.xdi; without it no such file appears.
    sectorscope::FinishAnalysis(context, true,
                                [](common::SafeOutFile& dump) { dump.Write("SECTORS"); });
}

// A warning in the middle must not hold the analysis.
void WarningAnalysis(sectorscope::DropContext& context) {
    sectorscope::BeginAnalysis(context);
    context.Window.AddLine("Teledisk file detected.");
    context.Window.ShowMessage("Strange sector!");
    context.Window.AddLine("after the warning");
    // This analysis hands over an empty callback, so a test that uses it has no dump content to
    // look for.
    sectorscope::FinishAnalysis(context, false, {});
}

// A file error in the middle of a bulk update.
void FailingAnalysis(sectorscope::DropContext& context) {
    sectorscope::BeginAnalysis(context);
    context.Window.AddLine("DSK file detected.");
    // This guard is still open when the exception leaves the function, and stack unwinding is what
    // closes it. ErrorBoxKeepsReport depends on that: without it "Track 0" and later lines would
    // stay out of the view.
    sectorscope::BulkUpdate bulk(context.Window);
    context.Window.AddLine("Track 0");
    // Thrown instead of reaching FinishAnalysis, so the report of such a file has no "Analyze file
    // complete." line and ends with "Track 0".
    throw common::FileError(context.FileName, "read past the end");
}

std::span<const sectorscope::FormatRow> FakeFormats() {
    // The span returned below owns nothing, so the rows live in a function static, built on the
    // first call and kept for the windows of later tests. The three analysers have the same
    // signature and are told apart by position only: FDI, DSK, TD0. Swapping two would still
    // compile.
    static const auto formats =
        sectorscope::testing::StandInFormats(FakeAnalysis, FailingAnalysis, WarningAnalysis);
    return formats;
}

// A generated file of the builder's "raw" kind: the text, then zeros.
std::string WriteRaw(const TempFolder& folder, const std::string& name, const std::string& text,
                     int size) {
    const auto* raw = imagebuilder::FindGenerator("raw");
    const std::string path = folder.File(name);
    imagebuilder::WriteFile(
        path, raw->build(imagebuilder::Params({{"text", text}, {"size", std::to_string(size)}})));
    return path;
}

// Splitting keeps empty parts, so an empty line of the report stays an empty entry, also at the
// start and at the end. ReportBytesShownAndSavedFaithfully needs both.
QStringList ViewLines(const TFormMain& form) {
    return form.Memo1->Text().split(u'\n');
}

// Returns a copy of the stored bytes, not of the text on screen. The copy stays as it was when
// later drops or saves touch the form, so a test can compare before and after.
std::vector<std::string> ReportLines(const TFormMain& form) {
    return {form.Report().begin(), form.Report().end()};
}

// Decodes as UTF-8, so it suits expected lines that are plain ASCII or UTF-8. The test with code
// page 866 bytes spells its expected text out instead.
QStringList Lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& line : lines) out << QString::fromStdString(line);
    return out;
}

// The help text breaks its lines with CR LF while the view joins its lines with a bare LF, so the
// two can be compared only after this replacement.
QString HelpView() {
    return sectorscope::app::HelpText().replace(QStringLiteral("\r\n"), "\n");
}

// Flattens the caret's line and column into one offset from the start of the text, so that 0 means
// the very beginning and ViewEnd the very end.
std::int64_t Caret(const TFormMain& form) {
    const auto& view = form.Memo1->Model();
    return view.Offset(view.Caret());
}
std::int64_t ViewEnd(const TFormMain& form) {
    return form.Memo1->Model().TextLength();
}

// What a file manager delivers: enter, then drop, on the widget under the pointer.
bool DropFiles(QWidget* target, const std::vector<std::string>& paths) {
    // The two events carry only a pointer to this object. It is safe to keep it on the stack
    // because sendEvent returns after the handler has finished.
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A source whose enter was refused never gets to drop, so the helper stops here and reports
    // false.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // True means that the target accepted the event, not that a file was analysed: a file too
    // small for an image is dropped with true as well and changes nothing.
    return drop.isAccepted();
}

// A tiny FDI image whose sectors carry every state, with the map pane shown.
std::string WriteStatesImage(const TempFolder& folder) {
    const auto image = sectorscope::testing::FdiStates();
    const std::string path = folder.File(image.FileName);
    imagebuilder::WriteFile(path, image.Bytes);
    return path;
}

void SetMapShownSetting(bool shown) {
    // The temporary object stores the value when it is destroyed at the end of the statement.
    // Tests call this before they make their window, so that the window finds the choice at its
    // start.
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/mapShown"), shown);
}

// MakeForm's sink keeps a reference to this object, so it must outlive the form. Tests declare it
// first, and reverse destruction order does the rest. Whatever is not an error lands in `shown`.
struct Messages {
    QStringList shown;
    QStringList errors;
};

// A window whose message boxes are recorded instead of waiting for a click.
std::unique_ptr<TFormMain>
MakeForm(Messages& messages, std::span<const sectorscope::FormatRow> formats = FakeFormats()) {
    auto form = std::make_unique<TFormMain>(formats);
    // The sink goes in before the caller runs FormCreate, because a file given there is analysed
    // inside that call and may raise a message at once.
    form->SetMessageSink([&messages](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? messages.errors : messages.shown) << text;
    });
    return form;
}

} // namespace

// Qt Test finds the private slots by name through the meta-object: initTestCase runs once before
// everything, init before each test function and each data row, and a slot ending in _data
// supplies the rows of the test it is named after. Tests share the settings folder but build their
// own windows.
class FormMainTest : public QObject {
    Q_OBJECT

    // The settings live in a folder of their own; the window as it was, the pane hidden,
    // unless a test shows it.
    QTemporaryDir settings_;

  private slots:
    void initTestCase();
    void init();
    void StartsWithHelpTextInItsLayout();
    void HelpTextHasItsTenLines();
    void RussianLocaleTranslatesHelpText();
    void DropFillsReportStatusAndProgress();
    void DropOfUnknownFileWithRealAnalysers();
    void OnlyFirstDroppedFileIsHandled();
    void DropWithoutFilesIsRefused();
    void CommandLineFileIsAnalysedBeforeShow();
    void CommandLineOptionsAroundTheFile_data();
    void CommandLineOptionsAroundTheFile();
    void HelpClickRestoresHelpText();
    void WarningDoesNotBlock();
    void ErrorBoxKeepsReport();
    void BulkUpdateRedrawsOnceAtItsEnd();
    void ReportBytesShownAndSavedFaithfully();
    void DropLeavesTheReportsEndInView();
    void MinimumSizeKeepsTheLabelsApart();
    void HorizontalBarOnlyForAWiderLine();
    void ErrorBoxBeforeTheWindowShowsIsCentred();
    void KeyboardMovesSelectsAndCopies();
    void MouseSelectsWordsAndLines();
    void LongNameIsElidedInTheMiddle();
    void MapClickSelectsTheSectorsLine();
    void CaretOnALineMarksItsSectorOrTrack();
    void MapShowsSectorDetailsOnHover();
    void MapGoesWithItsReport();
    void StartedWithTheMapTheReportKeepsItsFirstColumn();
    void MapPaneStateIsKeptBetweenRuns();
    void SaveAsWritesTheChosenFormatAndTellsWhatWasLost();
};

void FormMainTest::initTestCase() {
    QVERIFY(settings_.isValid());
    // setPath acts only on QSettings objects created after it, so it has to run once here, before
    // init or a window opens the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

void FormMainTest::init() {
    // Settings outlive the window that wrote them, so a test that shows the pane would otherwise
    // change the layout seen by the next one. Writing both values before each test makes the tests
    // independent of their order.
    SetMapShownSetting(false);
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/filesShown"), false);
}

void FormMainTest::StartsWithHelpTextInItsLayout() {
    Messages messages;
    auto form = MakeForm(messages);
    // An empty argument list is a start without a file. The help text, caret and boxes are checked
    // before the window is shown, since they must not depend on painting.
    form->FormCreate({});
    QCOMPARE(form->Memo1->Text(), HelpView());
    QCOMPARE(Caret(*form), 0);
    QVERIFY(!form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox2->isChecked());
    QVERIFY(form->StatusPanel0->text().isEmpty());

    form->show();
    // Sizes and positions are final only after the window is exposed; geometry read earlier could
    // be that of an unfinished layout.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(580, 380));
    QVERIFY(!form->ProgressBar1->isVisible());
    QCOMPARE(form->StatusBar1->height(), 30);
    QCOMPARE(form->StatusPanel0->width(), 150);
    QCOMPARE(form->StatusPanel1->width(), 50);
    QCOMPARE(form->ProgressBar1->parentWidget(), form->StatusBar1);
    // The bar starts 5 pixels after the 150 wide panel and leaves 24 free on the right: in a
    // status bar 580 wide it is 580 - 155 - 24 = 401 wide. Its height of 20 in a bar of 30 leaves
    // 5 above and 5 below.
    QCOMPARE(form->ProgressBar1->geometry(),
             QRect(155, 5, form->StatusBar1->width() - 155 - 24, 20));
    // QRect's bottom and right name the last pixel inside the rectangle, not the one after it.
    // That is why the next check subtracts 1 from the width before the margin of 6.
    QCOMPARE(form->StatusBar1->geometry().bottom(), form->rect().bottom());
    QCOMPARE(form->Label2->geometry().right(), form->centralWidget()->width() - 1 - 6);
    // One pixel of tolerance, because halving an odd width rounds.
    QVERIFY(qAbs(form->Label1->geometry().center().x() - form->width() / 2) <= 1);
    QVERIFY(form->CheckBox2->y() < form->CheckBox1->y());
    QVERIFY(form->CheckBox1->geometry().bottom() < form->Memo1->y());
}

void FormMainTest::HelpTextHasItsTenLines() {
    // Ten lines mean nine breaks. A break after the last line would give an eleventh, empty entry,
    // which the last check of this test rules out by name.
    const QStringList lines = sectorscope::app::HelpText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    const QString rule(68, u'-');
    QCOMPARE(lines[0], QStringLiteral("Sectorscope"));
    QCOMPARE(lines[1], rule);
    QCOMPARE(lines[5], rule);
    // The double spaces are part of the text, as they are two lines further on. Tidying them in
    // the help text breaks these comparisons.
    QCOMPARE(lines[6],
             QStringLiteral("This little utility designed to  analyze of Disk Image files in FDI"));
    QCOMPARE(lines[7].size(), 67);
    QVERIFY(lines[7].startsWith(QStringLiteral("(Full Disk Image)")));
    QVERIFY(lines[7].endsWith(QStringLiteral("in TD0")));
    QCOMPARE(lines[8],
             QStringLiteral("format (Teledisk by Sydex)  and  Amstrad DSK  (and EDSK) image file"));
    QCOMPARE(lines[9], QStringLiteral("format."));
    QVERIFY(!sectorscope::app::HelpText().endsWith(QStringLiteral("\r\n")));
}

void FormMainTest::RussianLocaleTranslatesHelpText() {
    // Taken before any translator is installed, to serve as the reference for both the difference
    // and the return to English.
    const QString english = sectorscope::app::HelpText();
    QVERIFY(!sectorscope::app::InstallTranslation(*qApp, QLocale(QLocale::German)));
    QVERIFY(sectorscope::app::InstallTranslation(*qApp, QLocale(QLocale::Russian)));
    const QString russian = sectorscope::app::HelpText();
    // The installed translators are children of the application, which is how they are found here.
    // Deleting a QTranslator also removes it from the application, so the following tests see
    // English again.
    const auto translators = qApp->findChildren<QTranslator*>();
    qDeleteAll(translators);

    // The checks wait until the translators are gone: a failing QVERIFY returns from the function
    // at once, and an early one would leave every later test with a Russian help text.
    QVERIFY(russian != english);
    const QStringList lines = russian.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], QStringLiteral("Sectorscope"));
    QCOMPARE(lines[1], QString(68, u'-'));
    QVERIFY(russian.contains(QStringLiteral("Teledisk")));
    QVERIFY(russian.contains(QChar(u'\u0434'))); // Cyrillic text
    QCOMPARE(sectorscope::app::HelpText(), english);
}

void FormMainTest::DropFillsReportStatusAndProgress() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();

    // A drop lands on the report view, which fills most of the window.
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    // ReportLines returns by value and the reference keeps that copy alive, so `report` still
    // describes the first file after the second drop below.
    const auto& report = ReportLines(*form);
    QCOMPARE(report.front(), "Analyze file: " + image);
    QCOMPARE(report.back(), std::string("Analyze file complete."));
    QCOMPARE(ViewLines(*form), Lines(report));
    // The panel text is indented by three spaces, while the tool tip carries the bare file name.
    QCOMPARE(form->StatusPanel0->text(), QStringLiteral("   disk.fdi"));
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("disk.fdi"));
    QVERIFY(form->ProgressBar1->isVisible());
    QCOMPARE(form->ProgressBar1->maximum(), FakeTracks - 1);
    QCOMPARE(form->ProgressBar1->value(), FakeTracks - 1);
    QVERIFY(messages.errors.isEmpty());
    // No box ticked: neither dump nor log.
    QCOMPARE(folder.Entries(), std::vector<std::string>{"disk.fdi"});

    // The window itself takes drops too.
    const auto other = WriteRaw(folder, "other.fdi", "FDI", 40);
    QVERIFY(DropFiles(form.get(), {other}));
    // The first line names the second file, so a new drop replaces the report instead of adding to
    // it.
    QCOMPARE(ReportLines(*form).front(), "Analyze file: " + other);
}

void FormMainTest::DropOfUnknownFileWithRealAnalysers() {
    TempFolder folder;
    const auto file = WriteRaw(folder, "unknown.bin", "NOT AN IMAGE", 34);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    QVERIFY(DropFiles(form->Memo1->viewport(), {file}));
    // The comparison covers the whole view, so nothing may be left of the help text and no further
    // line may follow. An unknown format is told in the report only: the checks below want no
    // message of either kind.
    QCOMPARE(ViewLines(*form), (QStringList{QString::fromStdString("Analyze file: " + file),
                                            QStringLiteral("Unknown file format!"),
                                            QStringLiteral("Analyze file stopped.")}));
    QVERIFY(form->StatusPanel0->text().isEmpty());
    QVERIFY(messages.shown.isEmpty() && messages.errors.isEmpty());
}

void FormMainTest::OnlyFirstDroppedFileIsHandled() {
    TempFolder folder;
    const auto first = WriteRaw(folder, "first.bin", "NOTHING", 40);
    const auto second = WriteRaw(folder, "second.fdi", "FDI", 40);
    const auto tiny = WriteRaw(folder, "tiny.fdi", "FDI", 33);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});

    QVERIFY(DropFiles(form->Memo1->viewport(), {first, second}));
    QCOMPARE(ReportLines(*form).front(), "Analyze file: " + first);
    // Three lines are the whole report of an unknown file: the name, the verdict and the stop. Had
    // the second file been analysed too, its 200 track lines would be here.
    QCOMPARE(form->Report().Count(), 3u);

    // A first file too small for an image leaves everything as it was.
    form->Label2Click();
    // Size 33 is passed over, while the test with the real analysers gets a report for size 34;
    // the limit lies between the two. The larger second file is not taken in place of the first.
    QVERIFY(DropFiles(form->Memo1->viewport(), {tiny, second}));
    QCOMPARE(form->Memo1->Text(), HelpView());
    QVERIFY(form->StatusPanel0->text().isEmpty());
    QVERIFY(messages.errors.isEmpty());
}

void FormMainTest::DropWithoutFilesIsRefused() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    // Sent by hand because DropFiles can only offer file URLs. The refusal at the enter event is
    // what counts, as no drop would follow it.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Memo1->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(form->Memo1->Text(), HelpView());
}

void FormMainTest::CommandLineFileIsAnalysedBeforeShow() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    // The options stand after the file and still apply to it, so the whole command line has to be
    // read before the analysis starts.
    form->FormCreate({image, "--log", "-d"});

    QVERIFY(!form->isVisible());
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(form->CheckBox2->isChecked());
    const auto& report = ReportLines(*form);
    // The last line of the report is the path of the log itself. It must be added before the log
    // is written, or the comparison of file and report below would differ by one line.
    QCOMPARE(report.back(), folder.File("disk.log"));
    QCOMPARE(ViewLines(*form), Lines(report));
    QCOMPARE(ReadBytes(folder.File("disk.xdi")), std::string("SECTORS"));
    // The saved log is the whole report, its own announcement included.
    QCOMPARE(Lines(common::LoadLines(folder.File("disk.log"))), Lines(report));
    QCOMPARE(Caret(*form), ViewEnd(*form));

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    const QScrollBar* scroll = form->Memo1->verticalScrollBar();
    // Without this check the next one would prove nothing: in a report that fits the view both
    // values are 0.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
}

// The rows hold the words FILE and MISSING because the real paths exist only once the test body
// has made its folder. Each row runs as a test of its own with a fresh folder and window.
void FormMainTest::CommandLineOptionsAroundTheFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("dump");
    QTest::addColumn<bool>("analysed");
    QTest::newRow("options before the file")
        << QStringList{"-l", "-d", "FILE"} << true << true << true;
    // A long spelling, a value after an equals sign and a single dash before a whole word all
    // count, while a capital L in a later row does not.
    QTest::newRow("spelled otherwise, file last")
        << QStringList{"--dump=1", "-log", "FILE"} << true << true << true;
    QTest::newRow("file between options")
        << QStringList{"-d", "FILE", "--log"} << true << true << true;
    QTest::newRow("capital letter is no option")
        << QStringList{"-L", "FILE"} << false << false << true;
    // The existing second file is not tried in place of the missing first one, yet the option
    // between them still ticks its box. Hence dump is true and analysed is false.
    QTest::newRow("missing first file")
        << QStringList{"MISSING", "-d", "FILE"} << false << true << false;
    QTest::newRow("options only") << QStringList{"-l"} << true << false << false;
}

void FormMainTest::CommandLineOptionsAroundTheFile() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, log);
    QFETCH(bool, dump);
    QFETCH(bool, analysed);
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    std::vector<std::string> given;
    for (const auto& argument : arguments)
        given.push_back(argument == "FILE"      ? image
                        : argument == "MISSING" ? folder.File("none.fdi")
                                                : argument.toStdString());
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate(given);
    QCOMPARE(form->CheckBox2->isChecked(), log);
    QCOMPARE(form->CheckBox1->isChecked(), dump);
    // Whole lists are compared in order, so the names are added alphabetically: disk.fdi,
    // disk.log, disk.xdi. A file written without its option would fail the test as surely as a
    // missing one.
    std::vector<std::string> written{"disk.fdi"};
    if (analysed) {
        QCOMPARE(ReportLines(*form).front(), "Analyze file: " + image);
        if (log) written.push_back("disk.log");
        if (dump) written.push_back("disk.xdi");
    } else {
        QCOMPARE(form->Memo1->Text(), HelpView());
    }
    QCOMPARE(folder.Entries(), written);
}

void FormMainTest::HelpClickRestoresHelpText() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({image, "-d"});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Makes sure the bar is there before the click, so that its absence afterwards is the click's
    // doing.
    QVERIFY(form->ProgressBar1->isVisible());

    // A real mouse click on the label, where other tests call Label2Click directly; this one also
    // covers the way from the event to the handler.
    QTest::mouseClick(form->Label2, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), HelpView());
    QCOMPARE(Caret(*form), 0);
    QCOMPARE(form->Memo1->verticalScrollBar()->value(), 0);
    QVERIFY(form->StatusPanel0->text().isEmpty());
    QVERIFY(form->StatusBar1->toolTip().isEmpty());
    QVERIFY(!form->ProgressBar1->isVisible());
    // The click resets the view and the status but leaves the user's options alone: the dump box
    // set by -d stays ticked.
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox2->isChecked());
}

void FormMainTest::WarningDoesNotBlock() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.td0", "TD", 64);
    Messages messages;
    // Built by hand because the sink must read the view at the moment of the message, which
    // MakeForm's sink does not do.
    auto form = std::make_unique<TFormMain>(FakeFormats());
    QString viewDuringMessage;
    form->SetMessageSink([&](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? messages.errors : messages.shown) << text;
        viewDuringMessage = form->Memo1->Text();
    });
    form->FormCreate({image});
    QCOMPARE(messages.shown, QStringList{QStringLiteral("Strange sector!")});
    // While the box is up, the view shows the lines that led to it.
    QCOMPARE(viewDuringMessage,
             QString::fromStdString("Analyze file: " + image + "\nTeledisk file detected."));
    QVERIFY(messages.errors.isEmpty());
    QCOMPARE(ReportLines(*form).back(), std::string("Analyze file complete."));
    QVERIFY(form->Memo1->Text().contains(QStringLiteral("after the warning")));
}

void FormMainTest::ErrorBoxKeepsReport() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.dsk", "MV - CPCEMU", 64);
    Messages messages;
    auto form = MakeForm(messages);
    // The log is asked for, yet the folder holds only the image at the end: an analysis broken off
    // by a file error writes no log.
    form->CheckBox2->setChecked(true);
    form->FormCreate({});
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));

    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors.front().contains(QStringLiteral("read past the end")));
    QVERIFY(messages.errors.front().contains(QStringLiteral("disk.dsk")));
    // The lines of the broken bulk update are shown, and the view keeps following.
    QCOMPARE(ViewLines(*form).last(), QStringLiteral("Track 0"));
    // If the exception had left an update open, this line would reach the report but not the view.
    form->AddLine("later");
    QCOMPARE(ViewLines(*form).last(), QStringLiteral("later"));
    QCOMPARE(folder.Entries(), std::vector<std::string>{"disk.dsk"});
}

void FormMainTest::BulkUpdateRedrawsOnceAtItsEnd() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    const auto& view = form->Memo1->Model();
    const QString help = form->Memo1->Text();

    // Updates nest: this one makes the depth 1 and the inner one 2, the first EndUpdate brings it
    // back to 1, and only the second redraws. Until then the view still shows the help text,
    // although the report has been cleared and filled.
    form->BeginUpdate();
    form->ClearReport();
    form->BeginUpdate();
    for (int i = 0; i < 10000; ++i) form->AddLine("line " + std::to_string(i));
    form->EndUpdate();
    QCOMPARE(form->Memo1->Text(), help);
    form->MoveCaret(5);
    form->EndUpdate();

    QCOMPARE(view.LineCount(), 10000u);
    QVERIFY(view.Line(0) == u"line 0");
    QVERIFY(view.Line(9999) == u"line 9999");
    QCOMPARE(Caret(*form), 5);

    // Appending after the update adds to what is there.
    form->BeginUpdate();
    // One call with a line break inside gives two lines, so 10000 becomes 10002 and "two" is the
    // line with index 10001.
    form->AddLine("one\r\ntwo");
    form->EndUpdate();
    form->EndUpdate(); // an unmatched end changes nothing
    QCOMPARE(view.LineCount(), 10002u);
    QVERIFY(view.Line(10001) == u"two");
}

void FormMainTest::ReportBytesShownAndSavedFaithfully() {
    TempFolder folder;
    Messages messages;
    auto form = MakeForm(messages);
    form->ClearReport();
    // Each entry is a case of its own. The one with controls needs its explicit length of 5,
    // because a plain literal would end at the zero byte and lose the "c".
    const std::vector<std::string> lines = {
        "",                                 // an empty first line stays a line
        "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA", // UTF-8
        "\x84\xA8\xE1\xAA 866",             // code page 866 bytes, not UTF-8
        std::string("a\rb\0c", 5),          // controls must not split the line
        "\xEF\xBB\xBFmark",                 // a byte-order mark is content here
        "",
    };
    for (const auto& line : lines) form->AddLine(line);

    // What is not valid UTF-8 is read as code page 866, so both spellings of the word look alike.
    // Carriage return and zero byte appear as the visible symbols U+240D and U+2400, which keeps
    // six lines on screen for six lines in the report.
    QCOMPARE(
        ViewLines(*form),
        (QStringList{QString(), QStringLiteral("Диск"), QStringLiteral("Диск 866"),
                     QStringLiteral("a\u240Db\u2400c"), QStringLiteral("\uFEFFmark"), QString()}));
    // The substitutions above are for display only; the report keeps the original bytes.
    QCOMPARE(ReportLines(*form), lines);

    const std::string log = folder.File("saved.log");
    form->SaveReport(log);
    // The log is the raw bytes with CR LF after each line, the last one included. Nothing is
    // converted and no mark is put in front, so the file starts with the CR LF of the empty first
    // line.
    std::string expected;
    for (const auto& line : lines) expected += line + "\r\n";
    QCOMPARE(ReadBytes(log), expected);

    // A status text in an old code page is shown, not dropped.
    form->SetStatusText("   \x8F\xE0\xA8");
    QCOMPARE(form->StatusPanel0->text(), QStringLiteral("   При"));
}

void FormMainTest::DropLeavesTheReportsEndInView() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Here the window is already visible when the report arrives, unlike in the command line test,
    // where it is shown afterwards. Both ways have to end at the bottom.
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    QCoreApplication::processEvents();
    const QScrollBar* scroll = form->Memo1->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QCOMPARE(Caret(*form), ViewEnd(*form));
}

void FormMainTest::MinimumSizeKeepsTheLabelsApart() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Asks for less than the window allows. Qt holds the size at the minimum, so the checks that
    // follow look at the tightest layout a user can reach.
    form->resize(100, 100);
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), form->minimumSize());
    QVERIFY(form->width() < 580);
    QVERIFY(!form->Label1->geometry().intersects(form->Label2->geometry()));
    QVERIFY(form->Memo1->height() > 0);
    QVERIFY(form->ProgressBar1->geometry().width() > 0);
}

void FormMainTest::HorizontalBarOnlyForAWiderLine() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(!form->Memo1->horizontalScrollBar()->isVisible());

    // 14 characters of prefix, 200 of name and 4 of extension make 218, against 68 for the rules
    // in the help text. Only this line is wider than the view.
    const std::string wide = "Analyze file: " + std::string(200, 'x') + ".fdi";
    form->AddLine(wide);
    QCoreApplication::processEvents();
    QVERIFY(form->Memo1->horizontalScrollBar()->isVisible());
    QCOMPARE(form->Memo1->Model().LineCount(), 11u); // the help text and the line

    // The bar must follow the widest line that is there now, so it has to vanish once the long
    // line is gone.
    form->Label2Click();
    QCoreApplication::processEvents();
    QVERIFY(!form->Memo1->horizontalScrollBar()->isVisible());
}

void FormMainTest::ErrorBoxBeforeTheWindowShowsIsCentred() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.dsk", "MV - CPCEMU", 64);
    // No message sink is set, unlike in the other tests, so the error opens a real message box.
    auto form = std::make_unique<TFormMain>(FakeFormats());
    QRect box;
    QString text;
    // The real box: looked at and closed once it is up.
    QTimer closer;
    // FormCreate does not return while the modal box is open, so the test cannot look at it in
    // sequence. The timer fires inside the box's own event loop, repeats until the box is visible
    // and then records and closes it; without accept the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible()) return;
        box = shown->frameGeometry();
        text = shown->text();
        shown->accept();
    });
    closer.start(10);
    form->FormCreate({image});
    closer.stop();
    QVERIFY(text.contains(QStringLiteral("read past the end")));
    // The window has not been shown yet and offers no useful position, so the box belongs in the
    // middle of the screen's available area. Two pixels in sum allow for rounding in x and y.
    const QPoint centre = form->screen()->availableGeometry().center();
    QVERIFY2((box.center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2").arg(box.x()).arg(box.y())));
}

void FormMainTest::KeyboardMovesSelectsAndCopies() {
    Messages messages;
    auto form = MakeForm(messages);
    form->ClearReport();
    for (int i = 0; i < 200; ++i) form->AddLine("line " + std::to_string(i));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->Memo1->setFocus();
    // Puts the caret at a known place, so that the jump to the end is a real movement.
    form->MoveCaret(0);
    QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Caret(*form), ViewEnd(*form));
    QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Caret(*form), 0);
    QTest::keyClick(form->Memo1, Qt::Key_PageDown);
    QVERIFY(Caret(*form) > 0);
    QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1"));
    QTest::keyClick(form->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), form->Memo1->Text());
    QCOMPARE(form->Report().Line(0), std::string_view("line 0")); // still read-only
}

// Where the view draws the caret before `column` of `line`, in its viewport.
QPoint PointBefore(TFormMain& form, std::size_t line, std::size_t column) {
    // Asks the view where it draws the caret instead of computing from font metrics, so the tests
    // hold with any font. The price is that the caret moves, so callers gather their points before
    // they begin.
    const auto& view = form.Memo1->Model();
    form.Memo1->PlaceCaret(view.Offset({line, column}));
    return form.Memo1->CaretRect().center();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = {}) {
    // For a move, Qt expects no causing button and names the pressed ones in `held` alone. A drag
    // passes the left button there, a move after the release passes none.
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(target, &event);
}

// A drag selects from where it began to where it rests, shift and a click extend, a double
// click takes the word; what is selected is what is copied.
void FormMainTest::MouseSelectsWordsAndLines() {
    Messages messages;
    auto form = MakeForm(messages);
    form->ClearReport();
    form->AddLine("Track: 01  Sectors: 09");
    form->AddLine("   Sector: 1  C-#01  H-#00");
    form->AddLine("Analyze file complete.");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QWidget* viewport = form->Memo1->viewport();
    // Points first: finding them moves the caret.
    const QPoint from = PointBefore(*form, 0, 7), to = PointBefore(*form, 1, 12);
    const QPoint end = PointBefore(*form, 2, 7), past = PointBefore(*form, 2, 3);
    form->MoveCaret(0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    // A move after the release selects nothing more.
    SendMouse(viewport, QEvent::MouseMove, past, Qt::NoButton);
    QCOMPARE(form->Memo1->SelectedText(), QStringLiteral("01  Sectors: 09\n   Sector: 1"));
    QVERIFY(form->Memo1->hasFocus());

    SendMouse(viewport, QEvent::MouseButtonPress, end, Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(viewport, QEvent::MouseButtonRelease, end, Qt::NoButton, Qt::ShiftModifier);
    QCOMPARE(form->Memo1->SelectedText(),
             QStringLiteral("01  Sectors: 09\n   Sector: 1  C-#01  H-#00\nAnalyze"));

    // Column 15 lies between "C" and "-", inside the word at columns 14 to 18. The expected
    // "C-#01" shows that a word ends at blanks, not at punctuation.
    const QPoint word = PointBefore(*form, 1, 15);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(word),
                      viewport->mapToGlobal(QPointF(word)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QCOMPARE(form->Memo1->SelectedText(), QStringLiteral("C-#01"));
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("C-#01"));
}

void FormMainTest::LongNameIsElidedInTheMiddle() {
    Messages messages;
    auto form = MakeForm(messages);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const std::string name = "a-rather-long-image-name-from-some-archive-of-disks-1987-side-b.fdi";
    form->SetStatusText("   " + name);
    form->SetStatusHint(name);
    const QString shown = form->StatusPanel0->text();
    // U+2026 is the ellipsis. With the indent and start kept in front and the extension kept
    // behind, the cut can only be in the middle.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("   a-")));
    QVERIFY(shown.endsWith(QStringLiteral("b.fdi")));
    // Measures the text with the panel's own font, so the shortened name really fits. The full
    // name remains readable in the tool tip.
    QVERIFY(form->StatusPanel0->fontMetrics().horizontalAdvance(shown) <=
            form->StatusPanel0->contentsRect().width());
    QCOMPARE(form->StatusBar1->toolTip(), QString::fromStdString(name));
}

// Each sector clicked, the last without data included: its line is selected whole and in view,
// and the caret now on it marks it. After the window grows, the pane follows and clicks still hit.
void FormMainTest::MapClickSelectsTheSectorsLine() {
    // Set before the window is made, because init has just stored the pane as hidden.
    SetMapShownSetting(true);
    TempFolder folder;
    const auto image = WriteStatesImage(folder);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    const auto* pane = form->MapPane1;
    QVERIFY(pane->HasMap());
    const auto& disk = pane->Disk();
    const auto lines = ReportLines(*form);
    // The first pass uses the size the window has, the second a larger one. CentreOf is asked
    // again before each click, so the points follow the new layout while the sector indexes stay
    // the same.
    for (const QSize size : {form->size(), QSize(1400, 800)}) {
        form->resize(size);
        QApplication::processEvents();
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            const auto& sector = disk.Sectors()[s];
            QTest::mouseClick(form->MapPane1, Qt::LeftButton, {}, pane->CentreOf(s).toPoint());
            // A sector's Line is the zero-based index of its line in the report, so the same
            // number serves the view's caret and the copied lines.
            QCOMPARE(form->Memo1->Model().Caret().Line, std::size_t(sector.Line));
            QCOMPARE(form->Memo1->SelectedText(), QString::fromStdString(lines.at(sector.Line)));
            QCOMPARE(pane->MarkedSector(), s);
            // The line is in sight from its start.
            const int row = form->Memo1->CaretRect().center().y();
            QVERIFY(form->Memo1->viewport()->rect().contains(QPoint(1, row)));
        }
    }
}

// Keys move the caret: onto a sector's line that sector is marked, onto a track's line the
// track, elsewhere nothing.
void FormMainTest::CaretOnALineMarksItsSectorOrTrack() {
    SetMapShownSetting(true);
    TempFolder folder;
    const auto image = WriteStatesImage(folder);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    form->show();
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    const auto* pane = form->MapPane1;
    const auto& disk = pane->Disk();
    // The caret at the report's end names nothing.
    QVERIFY(!pane->MarkedSector() && !pane->MarkedTrack());
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(!pane->MarkedSector() && !pane->MarkedTrack());
    std::size_t sectorsMarked = 0;
    for (int line = 1; line < int(form->Memo1->Model().LineCount()); ++line) {
        QTest::keyClick(form->Memo1, Qt::Key_Down);
        QCOMPARE(form->Memo1->Model().Caret().Line, std::size_t(line));
        // The expected mark comes from the disk's own lookup. A line without a sector gives an
        // empty optional, and the pane must then mark no sector.
        const auto place = disk.SectorAtLine(std::uint32_t(line));
        QCOMPARE(pane->MarkedSector(),
                 place ? std::optional<std::size_t>(place->Sector) : std::nullopt);
        const bool trackLine = std::any_of(disk.Tracks().begin(), disk.Tracks().end(),
                                           [&](const auto& t) { return int(t.Line) == line; });
        if (trackLine) QVERIFY(pane->MarkedTrack() && !pane->MarkedSector());
        if (!place && !trackLine) QVERIFY(!pane->MarkedTrack());
        // Counting the hits keeps the loop from passing on an image in which no line was ever
        // matched to a sector.
        if (place) ++sectorsMarked;
    }
    // Every sector of the image has a line of its own here.
    QCOMPARE(sectorsMarked, disk.Sectors().size());
}

void FormMainTest::MapShowsSectorDetailsOnHover() {
    SetMapShownSetting(true);
    TempFolder folder;
    const auto image = WriteStatesImage(folder);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    auto* pane = form->MapPane1;
    // The third sector has deleted data.
    const QPoint at = pane->CentreOf(2).toPoint();
    // The help event is sent directly, so the test does not have to wait for the hover delay of a
    // resting pointer.
    QHelpEvent hover(QEvent::ToolTip, at, pane->mapToGlobal(at));
    QApplication::sendEvent(pane, &hover);
    QCOMPARE(QToolTip::text(),
             QString::fromStdString(sectorscope::map::SectorDetails(pane->Disk(), 2)));
    QVERIFY(QToolTip::text().contains(QStringLiteral("R-#03")));
    QVERIFY(QToolTip::text().contains(QStringLiteral("deleted data")));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Data at 0x")));
    // Outside every cell: no tip.
    QHelpEvent corner(QEvent::ToolTip, QPoint(1, 1), pane->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(pane, &corner);
    // Events start out as accepted, so this shows that the pane actively ignored the request over
    // an empty spot.
    QVERIFY(!corner.isAccepted());
}

// A new drop and the help text take the old map away; a drop refused keeps it.
void FormMainTest::MapGoesWithItsReport() {
    SetMapShownSetting(true);
    TempFolder folder;
    const auto image = WriteStatesImage(folder);
    const auto unknown = WriteRaw(folder, "unknown.bin", "NOT AN IMAGE", 34);
    const auto tiny = WriteRaw(folder, "tiny.fdi", "FDI", 33);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    QVERIFY(!form->MapPane1->HasMap());
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    QVERIFY(form->MapPane1->HasMap());
    // The pane takes drops as the report does.
    QVERIFY(DropFiles(form->MapPane1, {tiny}));
    QVERIFY(form->MapPane1->HasMap());
    // Large enough to be analysed and then not recognised: the report is replaced, and the old map
    // must go with it even though no new one comes.
    QVERIFY(DropFiles(form->MapPane1, {unknown}));
    QVERIFY(!form->MapPane1->HasMap());
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    form->Label2Click();
    QVERIFY(!form->MapPane1->HasMap());

    // The command line's file is mapped as a dropped one is.
    auto started = MakeForm(messages, sectorscope::Formats());
    started->FormCreate({image, "-l"});
    QVERIFY(started->MapPane1->HasMap());
    QVERIFY(started->CheckBox2->isChecked());
    QCOMPARE(Caret(*started), ViewEnd(*started));
}

// Started on a file with the pane shown, the report shows its end from the lines' first
// column, however long its last line (the saved log's name) and however narrow the report.
void FormMainTest::StartedWithTheMapTheReportKeepsItsFirstColumn() {
    SetMapShownSetting(true);
    TempFolder folder;
    const std::string path =
        folder.File("an image with a name long enough to run past the report pane.fdi");
    imagebuilder::WriteFile(path, imagebuilder::FindGenerator("fdi")->build(
                                      imagebuilder::Params({{"cylinders", "2"}, {"flags", "4"}})));
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    // The -l option matters here: it makes the log's long path the last line of the report, and
    // the caret ends up behind it.
    form->FormCreate({"-l", path});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(form->MapPane1->isVisible());
    QVERIFY(form->MapPane1->HasMap());
    const QScrollBar* sideways = form->Memo1->horizontalScrollBar();
    // Shows that the line really is wider than the view. Only then does a horizontal value of 0
    // below mean that the view stayed at the first column although the caret is far to the right.
    QVERIFY(sideways->maximum() > 0);
    QCOMPARE(sideways->value(), 0);
    const QScrollBar* down = form->Memo1->verticalScrollBar();
    QCOMPARE(down->value(), down->maximum());
    QCOMPARE(Caret(*form), ViewEnd(*form));
}

// Hidden, the window is the one without a map; the choice outlives the window.
void FormMainTest::MapPaneStateIsKeptBetweenRuns() {
    Messages messages;
    int reportWidth = 0;
    // A first run: the window people know.
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .remove(QStringLiteral("window/mapShown"));
    {
        auto form = MakeForm(messages);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->CheckBox3->isChecked());
        QVERIFY(!form->MapPane1->isVisible());
        QCOMPARE(form->size(), QSize(580, 380));
        reportWidth = form->Memo1->width();
        form->CheckBox3->click();
        QApplication::processEvents();
        QVERIFY(form->MapPane1->isVisible());
        // The window grows to make room for the pane, and in the next block it shrinks back to 580
        // by 380 with the same report width as at the first start.
        QVERIFY(form->width() > 580);
        QVERIFY(form->MapPane1->width() > form->Memo1->width() / 2);
    }
    {
        auto form = MakeForm(messages);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->CheckBox3->isChecked());
        QVERIFY(form->MapPane1->isVisible());
        QVERIFY(form->MapPane1->width() > 0);
        form->CheckBox3->click();
        QApplication::processEvents();
        QVERIFY(!form->MapPane1->isVisible());
        QCOMPARE(form->size(), QSize(580, 380));
        QCOMPARE(form->Memo1->width(), reportWidth);
    }
    auto form = MakeForm(messages);
    QVERIFY(!form->CheckBox3->isChecked());
    // This third window is never shown, so the stored choice has to be in force as soon as the
    // form exists.
    QVERIFY(!form->IsMapShown());
}

// Offered after a complete analysis only; the status says what was written and lost, a box
// lists the losses, and the report stays as it was.
void FormMainTest::SaveAsWritesTheChosenFormatAndTellsWhatWasLost() {
    TempFolder folder;
    const std::string image = folder.File("disk.td0");
    imagebuilder::WriteFile(image, imagebuilder::FindGenerator("td0")->build(imagebuilder::Params(
                                       {{"cylinders", "2"}, {"comment", "Games"}})));
    const auto unknown = WriteRaw(folder, "unknown.bin", "NOT AN IMAGE", 34);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    QVERIFY(!form->Button1->isEnabled());
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    QVERIFY(form->Button1->isEnabled());
    const auto report = ReportLines(*form);

    QString proposed, offered, chosen = QStringLiteral("Extended DSK (*.dsk)");
    // Takes the place of the file dialog: it records what was offered, answers through `filter`
    // and returns a path. `chosen` is captured by reference, so assigning to it later changes the
    // answer of the next save without setting the dialog again.
    form->SetSaveDialog([&](const QString& name, const QString& filters, QString& filter) {
        proposed = name;
        offered = filters;
        filter = chosen;
        return QString::fromStdString(folder.File("copy"));
    });
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    // The proposal is the image's own path with the extension of the first format offered.
    QCOMPARE(proposed, QString::fromStdString(folder.File("disk.dsk")));
    QCOMPARE(offered,
             QStringLiteral("Extended DSK (*.dsk);;FDI (*.fdi);;Raw sector image (*.img)"));
    // The dialog returned "copy" without an extension; the .dsk comes from the chosen filter.
    QVERIFY(common::FileExists(folder.File("copy.dsk")));
    // The only loss is the comment "Games", five letters, which is the "5 bytes" in the message
    // below.
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("Saved as EDSK: copy.dsk - 1 kind lost"));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown.front().endsWith(
        QStringLiteral("comment dropped (EDSK has no place for 5 bytes)")));
    QCOMPARE(ReportLines(*form), report);

    chosen = QStringLiteral("FDI (*.fdi)");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(common::FileExists(folder.File("copy.fdi")));
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("Saved as FDI: copy.fdi - nothing lost"));
    // Still the one message from the first save: when nothing is lost, the status line alone
    // reports the result.
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.errors.isEmpty());

    // A file that is not recognised leaves nothing to convert, so the button set free by the
    // earlier analysis must be locked again.
    QVERIFY(DropFiles(form->Memo1->viewport(), {unknown}));
    QVERIFY(!form->Button1->isEnabled());
}

// Supplies main with a QApplication and runs the slots. The class with Q_OBJECT is defined in this
// source file and not in a header, so its generated moc code has to be included at the end.
QTEST_MAIN(FormMainTest)
#include "form_main_test.moc"
