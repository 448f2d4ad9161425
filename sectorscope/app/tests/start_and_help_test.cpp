// The Qt window under the offscreen platform: how it starts, the help text, the command line
// and the window's own size and labels.
#include "form_main_test.h"

using namespace formtest;

// Qt Test runs this once before the first test function. The user-scope settings are sent to the
// folder of settings_, so a run neither reads nor changes what the user has stored. setPath acts
// only on QSettings objects made after it, so it has to come before any form is made.
void FormMainTest::initTestCase() {
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

// Runs before each test function and again before each data row. Stored settings outlive a form,
// so both switches are put back to false; otherwise a test that changed one would alter the layout
// the next test starts with.
void FormMainTest::init() {
    SetMapShownSetting(false);
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QStringLiteral("window/filesShown"), false);
}

// The text, caret and boxes are checked as soon as FormCreate returns. Sizes and positions are
// checked only once the window is exposed, because the layouts have settled by then.
void FormMainTest::StartsWithHelpTextInItsLayout() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    QCOMPARE(form->Memo1->Text(), HelpView());
    QCOMPARE(Caret(*form), 0);
    QVERIFY(!form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox2->isChecked());
    QVERIFY(form->StatusPanel0->text().isEmpty());

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->size(), QSize(580, 380));
    QVERIFY(!form->ProgressBar1->isVisible());
    QCOMPARE(form->StatusBar1->height(), 30);
    QCOMPARE(form->StatusPanel0->width(), 150);
    QCOMPARE(form->StatusPanel1->width(), 50);
    QCOMPARE(form->ProgressBar1->parentWidget(), form->StatusBar1);
    // The bar starts 5 past the 150 wide first panel and ends 24 short of the status bar's right
    // edge: a status bar 580 wide gives it 580 - 155 - 24 = 401. Its geometry is kept up even
    // while it is hidden.
    QCOMPARE(form->ProgressBar1->geometry(),
             QRect(155, 5, form->StatusBar1->width() - 155 - 24, 20));
    QCOMPARE(form->StatusBar1->geometry().bottom(), form->rect().bottom());
    // QRect::right() is x + width - 1, hence the extra -1: in a central widget 580 wide the
    // label's last pixel is column 573, which leaves 6 free beside it.
    QCOMPARE(form->Label2->geometry().right(), form->centralWidget()->width() - 1 - 6);
    // Halving an odd width rounds, so the centre may be one pixel off.
    QVERIFY(qAbs(form->Label1->geometry().center().x() - form->width() / 2) <= 1);
    QVERIFY(form->CheckBox2->y() < form->CheckBox1->y());
    QVERIFY(form->CheckBox1->geometry().bottom() < form->Memo1->y());
}

void FormMainTest::HelpTextHasItsTenLines() {
    const QStringList lines = sectorscope::app::HelpText().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    const QString rule(68, u'-');
    QCOMPARE(lines[0], QStringLiteral("Sectorscope"));
    QCOMPARE(lines[1], rule);
    QCOMPARE(lines[5], rule);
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

// A locale without a translation must report false and leave the text alone. The English text is
// taken first, as the reference for both the difference and the return to it.
void FormMainTest::RussianLocaleTranslatesHelpText() {
    const QString english = sectorscope::app::HelpText();
    QVERIFY(!sectorscope::app::InstallTranslation(*qApp, QLocale(QLocale::German)));
    QVERIFY(sectorscope::app::InstallTranslation(*qApp, QLocale(QLocale::Russian)));
    const QString russian = sectorscope::app::HelpText();
    const auto translators = qApp->findChildren<QTranslator*>();
    // Deleting a QTranslator also removes it from the application. It is done before the checks on
    // the Russian text, since a failed check returns at once and would leave the later tests in
    // Russian.
    qDeleteAll(translators);

    QVERIFY(russian != english);
    const QStringList lines = russian.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], QStringLiteral("Sectorscope"));
    QCOMPARE(lines[1], QString(68, u'-'));
    QVERIFY(russian.contains(QStringLiteral("Teledisk")));
    QVERIFY(russian.contains(QChar(u'\u0434'))); // Cyrillic text
    QCOMPARE(sectorscope::app::HelpText(), english);
}

void FormMainTest::CommandLineFileIsAnalysedBeforeShow() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({image, "--log", "-d"});

    QVERIFY(!form->isVisible());
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(form->CheckBox2->isChecked());
    const auto& report = ReportLines(*form);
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
    QVERIFY(scroll->maximum() > 0);
    // The report was filled and the caret set while the window was still hidden, so the view has
    // to reach the end again once it has its real height.
    QCOMPARE(scroll->value(), scroll->maximum());
}

// FILE and MISSING stand for paths that exist only once the test body has made its temporary
// folder. The log column is checked against CheckBox2 and the dump column against CheckBox1.
void FormMainTest::CommandLineOptionsAroundTheFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("dump");
    QTest::addColumn<bool>("analysed");
    QTest::newRow("options before the file")
        << QStringList{"-l", "-d", "FILE"} << true << true << true;
    QTest::newRow("spelled otherwise, file last")
        << QStringList{"--dump=1", "-log", "FILE"} << true << true << true;
    QTest::newRow("file between options")
        << QStringList{"-d", "FILE", "--log"} << true << true << true;
    QTest::newRow("capital letter is no option")
        << QStringList{"-L", "FILE"} << false << false << true;
    // The first name that is no option decides: when it is missing, the good file after it is not
    // tried, yet the option between them still counts.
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
    // The expected folder contents are built in name order, disk.fdi, disk.log, disk.xdi, because
    // the lists are compared in order. A ticked box without an analysis must add no file.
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
    // Seen visible first, so that finding it hidden after the click proves that the click hid it.
    QVERIFY(form->ProgressBar1->isVisible());

    QTest::mouseClick(form->Label2, Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), HelpView());
    QCOMPARE(Caret(*form), 0);
    QCOMPARE(form->Memo1->verticalScrollBar()->value(), 0);
    QVERIFY(form->StatusPanel0->text().isEmpty());
    QVERIFY(form->StatusBar1->toolTip().isEmpty());
    QVERIFY(!form->ProgressBar1->isVisible());
    // Help clears the report and the status but leaves the options as they were: -d stays ticked.
    QVERIFY(form->CheckBox1->isChecked());
    QVERIFY(!form->CheckBox2->isChecked());
}

// Qt holds a resize to the minimum size, so asking for 100 by 100 yields exactly that minimum, at
// which the labels must not overlap and the view and bar must keep some room.
void FormMainTest::MinimumSizeKeepsTheLabelsApart() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->resize(100, 100);
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), form->minimumSize());
    QVERIFY(form->width() < 580);
    QVERIFY(!form->Label1->geometry().intersects(form->Label2->geometry()));
    QVERIFY(form->Memo1->height() > 0);
    QVERIFY(form->ProgressBar1->geometry().width() > 0);
}

// The cut falls in the middle, so the indent, the start of the name and its extension stay
// readable. The whole name remains in the tool tip.
void FormMainTest::LongNameIsElidedInTheMiddle() {
    Messages messages;
    auto form = MakeForm(messages);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const std::string name = "a-rather-long-image-name-from-some-archive-of-disks-1987-side-b.fdi";
    form->SetStatusText("   " + name);
    form->SetStatusHint(name);
    const QString shown = form->StatusPanel0->text();
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("   a-")));
    QVERIFY(shown.endsWith(QStringLiteral("b.fdi")));
    QVERIFY(form->StatusPanel0->fontMetrics().horizontalAdvance(shown) <=
            form->StatusPanel0->contentsRect().width());
    QCOMPARE(form->StatusBar1->toolTip(), QString::fromStdString(name));
}

// Makes the QApplication and runs all the test slots of the class, those defined in the other test
// source included.
QTEST_MAIN(FormMainTest)
