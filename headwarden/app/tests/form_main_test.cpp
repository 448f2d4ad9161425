/*
 * Drives the header reader's window through Qt events and its public methods and checks what a
 * user would see: texts, positions, caret, messages and saved logs. A Window pairs the form with a
 * FakeCompanion and records the messages, so that no modal box blocks; one test leaves the real
 * box in. Images are written to a folder, handed over as arguments or as a drop, and the memo's
 * lines compared with the expected report. The tests share one QApplication and the settings
 * folder set up in main, so what a test changes globally, such as a translator, it has to undo.
 */
#include "headwarden/app/form_main.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include "headwarden/testing/recording_window.h"
#include "headwarden/testing/korvet_images.h"

namespace headwarden {
namespace {

using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using testing::DefaultReport;
using testing::FakeCompanion;
using testing::KorvetImage;

// An empty memo gives a list of one empty string, not an empty list.
QStringList MemoLines(const TFormMain& form) {
    return form.Memo1->toPlainText().split('\n');
}

QStringList Q(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines) list << QString::fromStdString(line);
    return list;
}

struct Message {
    MessageKind kind;
    QString text;
};

// A window with a companion double and a message sink that never blocks.
struct Window {
    // Points to the double the form owns, so it is valid only as long as `form`.
    FakeCompanion* companion;
    std::unique_ptr<TFormMain> form;
    std::vector<Message> messages;

    explicit Window(bool mainWindow = false, bool fields = false) {
        // The double is set up before the form is built, and its address kept before the move;
        // afterwards a test reaches it through `companion`.
        auto fake = std::make_unique<FakeCompanion>();
        fake->mainWindow = mainWindow;
        fake->fields = fields;
        companion = fake.get();
        form = std::make_unique<TFormMain>(std::move(fake));
        // The sink holds `this`, so a Window must stay where it was constructed.
        form->SetMessageSink([this](QWidget*, MessageKind kind, const QString& text) {
            messages.push_back({kind, text});
        });
    }
};

// Sends the two events a drop consists of. sendEvent returns after the handler has run, so the
// report is in place when Drop returns, and `mime`, to which the events only point, need not live
// longer.
void Drop(TFormMain& form, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    // dropEvent passes on only URLs of local files, so plain paths have to become file URLs.
    for (const auto& file : files) urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    const QPointF where(100, 200);
    QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
}

TEST(HeadwardenWindow, StartsAsDescribed) {
    Window w;
    TFormMain& form = *w.form;
    w.form->FormCreate({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), "Headwarden");
    // Holds only while the files pane is hidden, which is the default when the settings keep no
    // choice.
    EXPECT_EQ(form.size(), QSize(340, 390));
    EXPECT_TRUE(form.acceptDrops());
    EXPECT_EQ(form.Label1->text(), "Drop Image file to window");
    EXPECT_EQ(form.Label1->y(), 6);
    // Half of 340; the one pixel allows for the integer halves in PlaceControls and QRect::center.
    EXPECT_NEAR(form.Label1->geometry().center().x(), 170, 1);
    EXPECT_EQ(form.Label2->text(), "( ? )");
    EXPECT_EQ(form.Label2->geometry().right(), 340 - 6 - 1);
    EXPECT_EQ(form.CheckBox1->text(), "Save log to file");
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_GT(form.CheckBox1->y(), form.Label1->geometry().bottom());
    EXPECT_EQ(form.ButtonCopy2Kalinor->size(), QSize(18, 18));
    EXPECT_EQ(form.ButtonCopy2Kalinor->toolTip(), "Copy DPH, DPB parameters to Kalinor");
    EXPECT_TRUE(form.ButtonCopy2Kalinor->text().isEmpty());
    EXPECT_FALSE(form.ButtonCopy2Kalinor->isVisible());
    EXPECT_FALSE(form.ButtonCopy2Kalinor->isEnabled());
    EXPECT_TRUE(form.Memo1->isReadOnly());
    EXPECT_EQ(form.Memo1->font().family(), "Courier New");
    EXPECT_EQ(form.Memo1->font().pixelSize(), 13);
    EXPECT_TRUE(form.Memo1->font().fixedPitch());
    // The report reaches down to the status bar, which spans the window's foot.
    const QRect status = form.StatusBar1->geometry();
    EXPECT_EQ(status.bottom(), 390 - 1);
    EXPECT_EQ(status.width(), 340);
    // 328 is 340 less a gap of 6 on both sides; below, the memo meets the status bar without a
    // gap. The sum counts from the check box, so it holds where that is at least as tall as the 18
    // pixel button, as PlaceControls uses the taller of the two.
    EXPECT_EQ(form.Memo1->geometry(),
              QRect(6, form.CheckBox1->geometry().bottom() + 1 + 6, 328,
                    status.top() - form.CheckBox1->geometry().bottom() - 1 - 6));
    EXPECT_TRUE(form.StatusPanel0->text().isEmpty());
    EXPECT_FALSE(form.Label2->toolTip().isEmpty());

    const QStringList help = MemoLines(form);
    // With no file named the memo holds the help text, 11 lines with the caret at the top.
    ASSERT_EQ(help.size(), 11);
    EXPECT_EQ(help[0], "Headwarden");
    EXPECT_EQ(help[6], "This little utility designed for control");
    EXPECT_EQ(form.Memo1->textCursor().position(), 0);

    form.resize(500, 600); // the report keeps filling the window
    EXPECT_EQ(form.Memo1->geometry().right(), 500 - 6 - 1);
    EXPECT_EQ(form.Memo1->geometry().bottom(), form.StatusBar1->geometry().top() - 1);
    EXPECT_EQ(form.StatusBar1->geometry().bottom(), 600 - 1);
}

// The option may stand before the file or after it.
TEST(HeadwardenWindow, CommandLineReadsTheFileAndTicksTheLog) {
    TempFolder folder;
    const QString image = QString::fromStdString(folder.File("disk.img"));
    WriteBytes(image.toStdString(), KorvetImage());
    for (const auto& arguments : {QStringList{image, "--log"}, QStringList{"--log", image}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // The first round's log must go, or the second could pass without writing one.
        common::testing::RemoveFile(folder.File("disk.log"));
        Window w;
        w.form->FormCreate(arguments);
        EXPECT_TRUE(w.form->CheckBox1->isChecked());
        auto expected = DefaultReport();
        // The announcement of the log is itself part of the saved log, so it is in the report
        // before the file is written.
        expected.insert(expected.end(), {"", "Log saved to file: ", folder.File("disk.log")});
        EXPECT_EQ(MemoLines(*w.form), Q(expected));
        std::string saved;
        for (const auto& line : expected) saved += line + "\r\n";
        EXPECT_EQ(ReadBytes(folder.File("disk.log")), saved);
        const auto length = w.form->Memo1->toPlainText().size();
        EXPECT_EQ(w.form->Memo1->textCursor().position(), length);
    }
}

TEST(HeadwardenWindow, DropsClicksAndTheCompanionButton) {
    TempFolder folder;
    const QString good = QString::fromStdString(folder.File("good.img"));
    const QString bad = QString::fromStdString(folder.File("bad.img"));
    WriteBytes(good.toStdString(), KorvetImage({{"spt", "40"}}));
    WriteBytes(bad.toStdString(), KorvetImage({{"checksum", "wrong"}}));

    // With a main window and its fields found the button is visible, but it stays disabled until a
    // good header has been read.
    Window w(true, true);
    TFormMain& form = *w.form;
    form.FormCreate({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.ButtonCopy2Kalinor->isVisible());
    EXPECT_FALSE(form.ButtonCopy2Kalinor->isEnabled());

    // Only the first file counts: reading bad.img would give the checksum error and a disabled
    // button.
    Drop(form, {good, bad});
    EXPECT_EQ(MemoLines(form), Q(DefaultReport()));
    EXPECT_TRUE(form.ButtonCopy2Kalinor->isEnabled());
    EXPECT_EQ(form.Memo1->textCursor().position(), form.Memo1->toPlainText().size());

    w.companion->outcome = TransferOutcome::Transferred;
    QTest::mouseClick(form.ButtonCopy2Kalinor, Qt::LeftButton);
    // mouseClick returns after the button's handler has run, so the outcome can be changed between
    // two clicks.
    w.companion->outcome = TransferOutcome::Failed;
    QTest::mouseClick(form.ButtonCopy2Kalinor, Qt::LeftButton);
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(w.messages[0].text, "Parameters transferred successfully!");
    EXPECT_EQ(w.messages[1].text, "Transmission error!");
    // The failed attempt is recorded as well, hence two.
    ASSERT_EQ(w.companion->transferred.size(), 2u);
    EXPECT_EQ(w.companion->transferred[0].spt, 40);

    Drop(form, {bad});
    EXPECT_EQ(MemoLines(form), QStringList({"CheckSum - Error!", QString(17, '-')}));
    EXPECT_FALSE(form.ButtonCopy2Kalinor->isEnabled());
    EXPECT_TRUE(form.ButtonCopy2Kalinor->isVisible());
    // A bad header leaves the values of the last good one in Params; the disabled button keeps a
    // click from sending them.
    EXPECT_EQ(form.Params().spt, 40);

    Drop(form, {good});
    EXPECT_TRUE(form.ButtonCopy2Kalinor->isEnabled());
    // The status bar names the file the report is about; the help text takes it away.
    EXPECT_EQ(form.StatusPanel0->text(), "good.img");
    EXPECT_EQ(form.StatusBar1->toolTip(), "good.img");
    QTest::mouseClick(form.Label2, Qt::LeftButton);
    EXPECT_TRUE(form.StatusPanel0->text().isEmpty());
    EXPECT_EQ(MemoLines(form).size(), 11);
    EXPECT_FALSE(form.ButtonCopy2Kalinor->isEnabled());
    EXPECT_EQ(form.Memo1->textCursor().position(), 0);
}

TEST(HeadwardenWindow, FileErrorsGoToAnErrorBox) {
    TempFolder folder;
    const QString image = QString::fromStdString(folder.File("disk.img"));
    WriteBytes(image.toStdString(), KorvetImage());
    // A folder under the log's name makes the saving fail, though the image itself can be read.
    common::testing::MakeFolder(folder.File("disk.log"));
    Window w;
    w.form->CheckBox1->setChecked(true);
    w.form->FormDropFiles({image});
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(w.messages[0].text.contains("disk.log"));
    // The report stays, without the announcement of the log that was not saved.
    EXPECT_EQ(MemoLines(*w.form), Q(DefaultReport()));
}

TEST(HeadwardenWindow, MinimumSizeKeepsTheControlsApart) {
    Window w(true);
    TFormMain& form = *w.form;
    form.FormCreate({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Far below the minimum, so Qt stops at minimumSize() and the controls are checked at their
    // tightest.
    form.resize(50, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), form.minimumSize());
    EXPECT_FALSE(form.Label1->geometry().intersects(form.Label2->geometry()));
    EXPECT_FALSE(form.CheckBox1->geometry().intersects(form.ButtonCopy2Kalinor->geometry()));
    EXPECT_GT(form.Memo1->height(), 0);
}

TEST(HeadwardenWindow, ReportKeepsKeyboardSelectionAndCopy) {
    Window w;
    TFormMain& form = *w.form;
    form.FormCreate({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form.Memo1->textCursor().position(), form.Memo1->toPlainText().size());
    QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
    // From the very start of the text, Shift+End selects the first line only, which is then what
    // the clipboard receives.
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Headwarden");
    EXPECT_EQ(MemoLines(form).size(), 11);
}

TEST(HeadwardenWindow, ErrorBoxBeforeTheWindowShowsIsCentred) {
    common::testing::DiskFolder folder; // the log is blocked by a real folder
    const QString image = QString::fromStdString(folder.File("disk.img"));
    WriteBytes(image.toStdString(), KorvetImage());
    std::filesystem::create_directories(folder.File("disk.log"));
    // No message sink is set, so the real modal box opens.
    TFormMain form(std::make_unique<FakeCompanion>());
    QRect box;
    QString text;
    // The real box: looked at and closed once it is up.
    QTimer closer;
    // FormCreate blocks while the box is open, and the box's own event loop is what runs this
    // timer. A tick that comes too early finds no visible box and leaves it to the next, 10 ms
    // later; accept ends the box's loop and lets FormCreate return.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible()) return;
        box = shown->frameGeometry();
        text = shown->text();
        shown->accept();
    });
    closer.start(10);
    form.FormCreate({image, "-l"});
    closer.stop();
    EXPECT_TRUE(text.contains("disk.log"));
    const QPoint centre = form.screen()->availableGeometry().center();
    // Two pixels across and down together, for the rounding of the halves.
    EXPECT_LE((box.center() - centre).manhattanLength(), 2) << box.x() << "," << box.y();
}

TEST(HeadwardenWindow, RussianTranslation) {
    QTranslator translator;
    // Before the Window is made: the form looks up its texts while being constructed.
    ASSERT_TRUE(
        InstallTranslation(*QCoreApplication::instance(), QLocale(QLocale::Russian), translator));
    Window w(true, true);
    w.form->FormCreate({});
    const QStringList help = MemoLines(*w.form);
    ASSERT_EQ(help.size(), 11);
    for (const auto& line : help) EXPECT_LE(line.size(), 40) << line.toStdString();
    EXPECT_EQ(help[0], "Headwarden");
    EXPECT_EQ(help[1], QString(40, '-'));
    EXPECT_TRUE(help[6].startsWith(QString::fromUtf8("Эта")));

    TempFolder folder;
    WriteBytes(folder.File("a.img"), KorvetImage());
    w.form->FormDropFiles({QString::fromStdString(folder.File("a.img"))});
    EXPECT_EQ(MemoLines(*w.form), Q(DefaultReport())); // report texts are not translated
    w.companion->outcome = TransferOutcome::Transferred;
    w.form->ButtonCopy2KalinorClick();
    w.companion->outcome = TransferOutcome::Failed;
    w.form->ButtonCopy2KalinorClick();
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0].text, QString::fromUtf8("Параметры успешно переданы!"));
    EXPECT_EQ(w.messages[1].text, QString::fromUtf8("Ошибка передачи!"));
    // Other tests in this process expect the English texts.
    QCoreApplication::removeTranslator(&translator);
}

} // namespace
} // namespace headwarden

int main(int argc, char** argv) {
    // Listing the tests at build time runs this too, without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The settings live in a folder of their own: the window as a new user first sees it.
    QTemporaryDir settings;
    // setPath acts on QSettings objects made after it, so it precedes the tests; the temporary
    // folder is removed when main returns.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
