// The Qt window under the offscreen platform: the disk map pane beside the report.
#include "form_main_test.h"

using namespace formtest;

// Each sector clicked, the last without data included: its line is selected whole and in view,
// and the caret now on it marks it. After the window grows, the pane follows and clicks still hit.
void FormMainTest::MapClickSelectsTheSectorsLine() {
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
    for (const QSize size : {form->size(), QSize(1400, 800)}) {
        form->resize(size);
        QApplication::processEvents();
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            const auto& sector = disk.Sectors()[s];
            QTest::mouseClick(form->MapPane1, Qt::LeftButton, {}, pane->CentreOf(s).toPoint());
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
        const auto place = disk.SectorAtLine(std::uint32_t(line));
        QCOMPARE(pane->MarkedSector(),
                 place ? std::optional<std::size_t>(place->Sector) : std::nullopt);
        const bool trackLine = std::any_of(disk.Tracks().begin(), disk.Tracks().end(),
                                           [&](const auto& t) { return int(t.Line) == line; });
        if (trackLine) QVERIFY(pane->MarkedTrack() && !pane->MarkedSector());
        if (!place && !trackLine) QVERIFY(!pane->MarkedTrack());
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
    form->FormCreate({"-l", path});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(form->MapPane1->isVisible());
    QVERIFY(form->MapPane1->HasMap());
    const QScrollBar* sideways = form->Memo1->horizontalScrollBar();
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
    QVERIFY(!form->IsMapShown());
}
