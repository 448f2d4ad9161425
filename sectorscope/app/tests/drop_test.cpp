// The Qt window under the offscreen platform: drops, the window operations as the core uses
// them during one, its message boxes, and Save as.
#include "form_main_test.h"

using namespace formtest;

// Runs one drop through the fake analysers and checks each place that shows its result: report,
// view, status, tool tip and progress.
void FormMainTest::DropFillsReportStatusAndProgress() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.fdi", "FDI", 64);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();

    // A drop lands on the report view, which fills most of the window.
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    const auto& report = ReportLines(*form);
    QCOMPARE(report.front(), "Analyze file: " + image);
    QCOMPARE(report.back(), std::string("Analyze file complete."));
    // The report's own lines and those the view holds are kept apart, so both are compared.
    QCOMPARE(ViewLines(*form), Lines(report));
    // The panel's text carries three leading spaces, the tool tip none.
    QCOMPARE(form->StatusPanel0->text(), QStringLiteral("   disk.fdi"));
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("disk.fdi"));
    QVERIFY(form->ProgressBar1->isVisible());
    // Tracks count from 0, so a finished bar stands at the last track's number, one less than
    // their count.
    QCOMPARE(form->ProgressBar1->maximum(), FakeTracks - 1);
    QCOMPARE(form->ProgressBar1->value(), FakeTracks - 1);
    QVERIFY(messages.errors.isEmpty());
    // No box ticked: neither dump nor log.
    QCOMPARE(folder.Entries(), std::vector<std::string>{"disk.fdi"});

    // The window itself takes drops too.
    const auto other = WriteRaw(folder, "other.fdi", "FDI", 40);
    QVERIFY(DropFiles(form.get(), {other}));
    // The second report replaces the first: its opening line is now the front one.
    QCOMPARE(ReportLines(*form).front(), "Analyze file: " + other);
}

void FormMainTest::DropOfUnknownFileWithRealAnalysers() {
    TempFolder folder;
    // At 34 bytes the file is just large enough to be analysed; the test below shows 33 being
    // passed over.
    const auto file = WriteRaw(folder, "unknown.bin", "NOT AN IMAGE", 34);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    QVERIFY(DropFiles(form->Memo1->viewport(), {file}));
    QCOMPARE(ViewLines(*form), (QStringList{QString::fromStdString("Analyze file: " + file),
                                            QStringLiteral("Unknown file format!"),
                                            QStringLiteral("Analyze file stopped.")}));
    // An unknown format is told in the report alone: no file name in the status, no box.
    QVERIFY(form->StatusPanel0->text().isEmpty());
    QVERIFY(messages.shown.isEmpty() && messages.errors.isEmpty());
}

void FormMainTest::OnlyFirstDroppedFileIsHandled() {
    TempFolder folder;
    // The unknown file comes first on purpose. Had the valid second one been analysed as well, the
    // report would open with its name or run past the three lines of a stopped analysis.
    const auto first = WriteRaw(folder, "first.bin", "NOTHING", 40);
    const auto second = WriteRaw(folder, "second.fdi", "FDI", 40);
    const auto tiny = WriteRaw(folder, "tiny.fdi", "FDI", 33);
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});

    QVERIFY(DropFiles(form->Memo1->viewport(), {first, second}));
    QCOMPARE(ReportLines(*form).front(), "Analyze file: " + first);
    QCOMPARE(form->Report().Count(), 3u);

    // A first file too small for an image leaves everything as it was.
    form->Label2Click();
    // The drop itself is still accepted; the size counts only afterwards, and the second file does
    // not step in for the first.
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
    // Refusal has to come at the enter event already, as the data holds text but no files.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->Memo1->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(form->Memo1->Text(), HelpView());
}

void FormMainTest::WarningDoesNotBlock() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.td0", "TD", 64);
    Messages messages;
    // Built without MakeForm because this sink also has to read the view at the moment the message
    // arrives.
    auto form = std::make_unique<TFormMain>(FakeFormats());
    QString viewDuringMessage;
    form->SetMessageSink([&](MessageKind kind, const QString& text) {
        (kind == MessageKind::Error ? messages.errors : messages.shown) << text;
        viewDuringMessage = form->Memo1->Text();
    });
    // A file handed to FormCreate is analysed before the call returns, so everything can be
    // checked right after it.
    form->FormCreate({image});
    QCOMPARE(messages.shown, QStringList{QStringLiteral("Strange sector!")});
    // While the box is up, the view shows the lines that led to it.
    QCOMPARE(viewDuringMessage,
             QString::fromStdString("Analyze file: " + image + "\nTeledisk file detected."));
    QVERIFY(messages.errors.isEmpty());
    QCOMPARE(ReportLines(*form).back(), std::string("Analyze file complete."));
    // This line follows the message in the report, which proves that the analysis went on.
    QVERIFY(form->Memo1->Text().contains(QStringLiteral("after the warning")));
}

void FormMainTest::ErrorBoxKeepsReport() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.dsk", "MV - CPCEMU", 64);
    Messages messages;
    auto form = MakeForm(messages);
    // Ticked so that the folder check at the end says something: even with an output asked for,
    // the failed analysis leaves nothing beside the image.
    form->CheckBox2->setChecked(true);
    form->FormCreate({});
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));

    QCOMPARE(messages.errors.size(), 1);
    QVERIFY(messages.errors.front().contains(QStringLiteral("read past the end")));
    QVERIFY(messages.errors.front().contains(QStringLiteral("disk.dsk")));
    // The lines of the broken bulk update are shown, and the view keeps following.
    QCOMPARE(ViewLines(*form).last(), QStringLiteral("Track 0"));
    // Would not reach the view if the update broken off by the error were still open.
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

    // Updates nest: the view keeps the old text until the outermost end, whatever is cleared or
    // added in between.
    form->BeginUpdate();
    form->ClearReport();
    form->BeginUpdate();
    for (int i = 0; i < 10000; ++i) form->AddLine("line " + std::to_string(i));
    form->EndUpdate();
    // The inner end has passed, one update is still open, and so the help is still shown.
    QCOMPARE(form->Memo1->Text(), help);
    form->MoveCaret(5);
    form->EndUpdate();

    QCOMPARE(view.LineCount(), 10000u);
    QVERIFY(view.Line(0) == u"line 0");
    QVERIFY(view.Line(9999) == u"line 9999");
    QCOMPARE(Caret(*form), 5);

    // Appending after the update adds to what is there.
    form->BeginUpdate();
    // One call, two lines: the break inside the text splits it, so 10000 lines become 10002 and
    // "two" has index 10001.
    form->AddLine("one\r\ntwo");
    form->EndUpdate();
    form->EndUpdate(); // an unmatched end changes nothing
    QCOMPARE(view.LineCount(), 10002u);
    QVERIFY(view.Line(10001) == u"two");
}

void FormMainTest::ErrorBoxBeforeTheWindowShowsIsCentred() {
    TempFolder folder;
    const auto image = WriteRaw(folder, "disk.dsk", "MV - CPCEMU", 64);
    // No message sink is set, so the error opens a real box; the window is never shown, so the box
    // has only the screen to be centred on.
    auto form = std::make_unique<TFormMain>(FakeFormats());
    QRect box;
    QString text;
    // The real box: looked at and closed once it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; the next tick, 10 milliseconds later, looks
        // again.
        if (!shown || !shown->isVisible()) return;
        box = shown->frameGeometry();
        text = shown->text();
        // FormCreate waits inside the box's own event loop, where the timer still runs; without
        // this the call below would not return.
        shown->accept();
    });
    closer.start(10);
    form->FormCreate({image});
    closer.stop();
    QVERIFY(text.contains(QStringLiteral("read past the end")));
    const QPoint centre = form->screen()->availableGeometry().center();
    // Centres are whole pixels, so rounding may shift them; two pixels in all, across and down
    // together, are let through.
    QVERIFY2((box.center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box at %1,%2").arg(box.x()).arg(box.y())));
}

// Offered after a complete analysis only; the status says what was written and lost, a box
// lists the losses, and the report stays as it was.
void FormMainTest::SaveAsWritesTheChosenFormatAndTellsWhatWasLost() {
    TempFolder folder;
    const std::string image = folder.File("disk.td0");
    // A real image with a comment of 5 bytes, the one thing that the first target format cannot
    // hold.
    imagebuilder::WriteFile(image, imagebuilder::FindGenerator("td0")->build(imagebuilder::Params(
                                       {{"cylinders", "2"}, {"comment", "Games"}})));
    const auto unknown = WriteRaw(folder, "unknown.bin", "NOT AN IMAGE", 34);
    Messages messages;
    auto form = MakeForm(messages, sectorscope::Formats());
    form->FormCreate({});
    // Nothing has been analysed yet, so there is nothing to save.
    QVERIFY(!form->Button1->isEnabled());
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    QVERIFY(form->Button1->isEnabled());
    const auto report = ReportLines(*form);

    QString proposed, offered, chosen = QStringLiteral("Extended DSK (*.dsk)");
    // Takes the dialog's place. It holds chosen by reference, so a new value below changes the
    // answer to the next click, and it returns a name without extension to show that the chosen
    // filter supplies it.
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
    QVERIFY(common::FileExists(folder.File("copy.dsk")));
    // Kinds of loss are counted, not bytes: the whole comment is one.
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("Saved as EDSK: copy.dsk - 1 kind lost"));
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown.front().endsWith(
        QStringLiteral("comment dropped (EDSK has no place for 5 bytes)")));
    QCOMPARE(ReportLines(*form), report);

    chosen = QStringLiteral("FDI (*.fdi)");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QVERIFY(common::FileExists(folder.File("copy.fdi")));
    QCOMPARE(form->StatusBar1->toolTip(), QStringLiteral("Saved as FDI: copy.fdi - nothing lost"));
    // Still the one box from the first save: FDI keeps the comment, and without a loss no box
    // appears.
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.errors.isEmpty());

    // A stopped analysis takes the offer back, although a complete one came before it.
    QVERIFY(DropFiles(form->Memo1->viewport(), {unknown}));
    QVERIFY(!form->Button1->isEnabled());
}
