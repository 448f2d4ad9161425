// The Qt window under the offscreen platform: the report view, its bytes, scrolling, the
// keyboard and the mouse.
#include "form_main_test.h"

using namespace formtest;

void FormMainTest::ReportBytesShownAndSavedFaithfully() {
    TempFolder folder;
    Messages messages;
    auto form = MakeForm(messages);
    form->ClearReport();
    const std::vector<std::string> lines = {
        "",                                 // an empty first line stays a line
        "\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA", // UTF-8
        "\x84\xA8\xE1\xAA 866",             // code page 866 bytes, not UTF-8
        std::string("a\rb\0c", 5),          // controls must not split the line
        "\xEF\xBB\xBFmark",                 // a byte-order mark is content here
        "",
    };
    for (const auto& line : lines) form->AddLine(line);

    QCOMPARE(
        ViewLines(*form),
        (QStringList{QString(), QStringLiteral("Диск"), QStringLiteral("Диск 866"),
                     QStringLiteral("a\u240Db\u2400c"), QStringLiteral("\uFEFFmark"), QString()}));
    QCOMPARE(ReportLines(*form), lines);

    const std::string log = folder.File("saved.log");
    form->SaveReport(log);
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
    QVERIFY(DropFiles(form->Memo1->viewport(), {image}));
    QCoreApplication::processEvents();
    const QScrollBar* scroll = form->Memo1->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QCOMPARE(Caret(*form), ViewEnd(*form));
}

void FormMainTest::HorizontalBarOnlyForAWiderLine() {
    Messages messages;
    auto form = MakeForm(messages);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCoreApplication::processEvents();
    QVERIFY(!form->Memo1->horizontalScrollBar()->isVisible());

    const std::string wide = "Analyze file: " + std::string(200, 'x') + ".fdi";
    form->AddLine(wide);
    QCoreApplication::processEvents();
    QVERIFY(form->Memo1->horizontalScrollBar()->isVisible());
    QCOMPARE(form->Memo1->Model().LineCount(), 11u); // the help text and the line

    form->Label2Click();
    QCoreApplication::processEvents();
    QVERIFY(!form->Memo1->horizontalScrollBar()->isVisible());
}

void FormMainTest::KeyboardMovesSelectsAndCopies() {
    Messages messages;
    auto form = MakeForm(messages);
    form->ClearReport();
    for (int i = 0; i < 200; ++i) form->AddLine("line " + std::to_string(i));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->Memo1->setFocus();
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
    const auto& view = form.Memo1->Model();
    form.Memo1->PlaceCaret(view.Offset({line, column}));
    return form.Memo1->CaretRect().center();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = {}) {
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

    const QPoint word = PointBefore(*form, 1, 15);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(word),
                      viewport->mapToGlobal(QPointF(word)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QCOMPARE(form->Memo1->SelectedText(), QStringLiteral("C-#01"));
    QTest::keyClick(form->Memo1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("C-#01"));
}
