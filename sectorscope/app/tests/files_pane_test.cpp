// The files pane of the analyser's Qt window under the offscreen platform, over generated disks
// with file systems and damage: the list, the map and the report lead to each other, the
// keyboard works as in a file manager, saving writes what the console's extraction writes, and
// the choice to show the pane is kept.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "common/file_layer.h"
#include "common/files/file_saving.h"
#include "common/qt/files_pane.h"
#include "common/testing/temp_folder.h"
#include "form_main.h"
#include "map_pane.h"
#include "report_pane.h"
#include "sectorscope/shell/map_pane_model.h"
#include "sectorscope/testing/file_disks.h"
#include "tools/imagebuilder/generators.h"

using common::files::NoFile;
using common::testing::TempFolder;
using sectorscope::app::MessageKind;
using sectorscope::app::TFormMain;
using sectorscope::testing::FileDisk;

namespace {

void SetShown(const char* key, bool shown) {
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope"))
        .setValue(QString::fromLatin1(key), shown);
}

// What the window asked and told while saving, and the answers it got.
struct Answers {
    std::vector<std::string> questions;
    std::vector<std::string> told;
    bool confirm = true;
    std::string file;
    std::string folder;
    std::vector<std::string> offered;
};

std::unique_ptr<TFormMain> MakeForm(Answers& answers) {
    auto form = std::make_unique<TFormMain>();
    form->SetMessageSink([&answers](MessageKind, const QString& text) {
        answers.told.push_back(text.toStdString());
    });
    common::files::SaveDialogs dialogs;
    dialogs.ChooseFile = [&answers](const std::string& suggested) {
        answers.offered.push_back(suggested);
        return answers.file;
    };
    dialogs.ChooseFolder = [&answers] { return answers.folder; };
    dialogs.Confirm = [&answers](const std::string& question) {
        answers.questions.push_back(question);
        return answers.confirm;
    };
    dialogs.Tell = [&answers](bool, const std::string& text) { answers.told.push_back(text); };
    form->FilesPane1->SetDialogs(std::move(dialogs));
    return form;
}

std::string WriteDisk(const TempFolder& folder, const FileDisk& disk) {
    const std::string path = folder.File(disk.FileName);
    imagebuilder::WriteFile(path, disk.Bytes);
    return path;
}

std::vector<std::uint32_t> Sorted(std::vector<std::uint32_t> sectors) {
    std::sort(sectors.begin(), sectors.end());
    return sectors;
}

std::string SelectedName(const TFormMain& form) {
    const auto& list = form.FilesPane1->List();
    const std::size_t file = list.SelectedFile();
    return file == NoFile ? std::string() : list.Files().Files[file].Name;
}

bool Troubled(const sectorscope::DiskSector& sector) {
    using namespace sectorscope;
    return sector.States & (CrcError | DeletedData | DataShort | DataAbsent | NoIdField);
}

} // namespace

class FilesPaneTest : public QObject {
    Q_OBJECT

    QTemporaryDir settings_;

  private slots:
    void initTestCase();
    void init();
    void ListMapAndReportLeadToEachOther();
    void CaretOnASectorsLineSelectsItsFile();
    void KeyboardWorksAsInAFileManager();
    void TipsNameTheTroubledSectors();
    void SaveAllWritesWhatTheConsoleExtracts();
    void NoFileSystemAndDisksReadWhileHidden();
    void OnlyTheRowsInSightArePainted();
    void FilesShownIsKeptBetweenRuns();
};

void FilesPaneTest::initTestCase() {
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

void FilesPaneTest::init() {
    SetShown("window/mapShown", true);
    SetShown("window/filesShown", true);
}

// Every file chosen in the list outlines exactly the sectors the builder put it in and selects
// the report line of its first troubled sector, or else its first; every sector clicked on the
// map selects the file the builder put there, or none where it put none.
void FilesPaneTest::ListMapAndReportLeadToEachOther() {
    for (const FileDisk& built : sectorscope::testing::FileDisks()) {
        TempFolder folder;
        Answers answers;
        auto form = MakeForm(answers);
        form->FormCreate({});
        form->resize(1000, 700);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->DropFiles({WriteDisk(folder, built)});
        const auto& list = form->FilesPane1->List();
        const auto& disk = form->MapPane1->Disk();
        QVERIFY2(list.Files().Recognised(), built.FileName.c_str());
        QCOMPARE(list.RowCount(), list.Files().Files.size());

        auto* view = form->FilesPane1->View;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        std::size_t checked = 0;
        for (std::size_t row = 0; row < list.RowCount(); ++row) {
            if (row > 0) QTest::keyClick(view, Qt::Key_Down);
            QCOMPARE(list.SelectedRow(), row);
            QVERIFY(view->hasFocus());
            const std::size_t file = list.SelectedFile();
            const std::string name = list.Files().Files[file].Name;
            const auto named =
                std::find_if(built.Plain.fileSectors.begin(), built.Plain.fileSectors.end(),
                             [&](const auto& f) { return f.first == name; });
            if (named == built.Plain.fileSectors.end()) continue; // a folder
            const auto sectors = built.SectorsOf(disk, name);
            QCOMPARE(Sorted(form->MapPane1->Outlined()), Sorted(sectors));
            if (sectors.empty()) continue;
            const auto troubled = std::find_if(sectors.begin(), sectors.end(),
                                               [&](auto s) { return Troubled(disk.Sectors()[s]); });
            const auto lead = troubled != sectors.end() ? *troubled : sectors.front();
            QCOMPARE(form->Memo1->Model().Caret().Line, std::size_t(disk.Sectors()[lead].Line));
            ++checked;
        }
        QVERIFY(checked >= 5);

        std::size_t owned = 0;
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            QTest::mouseClick(form->MapPane1, Qt::LeftButton, {},
                              form->MapPane1->CentreOf(s).toPoint());
            const auto owner = built.OwnerOf(disk, s);
            QCOMPARE(SelectedName(*form), owner.value_or(""));
            if (owner) {
                ++owned;
                QCOMPARE(Sorted(form->MapPane1->Outlined()), Sorted(built.SectorsOf(disk, *owner)));
            } else {
                QVERIFY(form->MapPane1->Outlined().empty());
                const QString status = form->FilesPane1->Status->text();
                QVERIFY2(status.endsWith(": free") || status.endsWith(": directory"),
                         qPrintable(status));
            }
        }
        QVERIFY(owned > 20);
        // The first sector holds the directory on both disks.
        QTest::mouseClick(form->MapPane1, Qt::LeftButton, {},
                          form->MapPane1->CentreOf(0).toPoint());
        QVERIFY(form->FilesPane1->Status->text().endsWith(": directory"));
    }
}

// Walking the report with the keyboard, each sector's line selects the file that holds it.
void FilesPaneTest::CaretOnASectorsLineSelectsItsFile() {
    const FileDisk built = sectorscope::testing::FileDisks().front();
    TempFolder folder;
    Answers answers;
    auto form = MakeForm(answers);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->DropFiles({WriteDisk(folder, built)});
    const auto& disk = form->MapPane1->Disk();
    form->Memo1->setFocus();
    QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
    // The catalogue's track, then the first files.
    std::size_t sectorLines = 0;
    for (std::size_t line = 1; line < 160; ++line) {
        QTest::keyClick(form->Memo1, Qt::Key_Down);
        const auto place = disk.SectorAtLine(std::uint32_t(line));
        if (!place) continue;
        ++sectorLines;
        QCOMPARE(SelectedName(*form), built.OwnerOf(disk, place->Sector).value_or(""));
        QVERIFY(form->Memo1->hasFocus());
    }
    QVERIFY(sectorLines > 40);
}

void FilesPaneTest::KeyboardWorksAsInAFileManager() {
    const FileDisk built = sectorscope::testing::FileDisks().front();
    TempFolder folder;
    Answers answers;
    auto form = MakeForm(answers);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->DropFiles({WriteDisk(folder, built)});
    auto* view = form->FilesPane1->View;
    view->setFocus();
    // Rows in the directory's order: hello.B screen.C table.D notes.# ?ld.C game.C.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(SelectedName(*form), std::string("hello.B"));
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(SelectedName(*form), std::string("game.C"));
    QTest::keyClicks(view, "ta");
    QCOMPARE(SelectedName(*form), std::string("table.D"));
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(SelectedName(*form), std::string("screen.C"));

    // Enter saves the selected file; a damaged one asks first, naming the sector.
    QTest::keyClick(view, Qt::Key_End);
    answers.confirm = false;
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(answers.questions.size(), std::size_t(1));
    QVERIFY2(answers.questions[0].find("CRC error") != std::string::npos,
             answers.questions[0].c_str());
    QVERIFY(answers.offered.empty());
    answers.confirm = true;
    answers.file = folder.File("saved.bin");
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(answers.offered, std::vector<std::string>{"game.C"});
    const auto& list = form->FilesPane1->List();
    QCOMPARE(common::InFile(answers.file).ReadAll(),
             common::files::FileBytes(form->FilesPane1->Volume(),
                                      list.Files().Files[list.SelectedFile()]));
    // The button does the same; an intact file is saved without a question.
    QTest::keyClick(view, Qt::Key_Home);
    answers.file = folder.File("hello.bin");
    form->FilesPane1->SaveFileButton->click();
    QCOMPARE(answers.questions.size(), std::size_t(2));
    QVERIFY(common::FileExists(answers.file));

    // Clicking a title sorts by it; the selected file stays in sight.
    view->viewport()->repaint();
    QVERIFY(view->RowsPainted() > 0);
    const auto geometry = view->Geometry();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(geometry.Edges[2] + 2, geometry.HeaderHeight / 2));
    QCOMPARE(list.SortColumn(), std::optional(common::files::ListColumn::Size));
    QCOMPARE(list.Cell(0, common::files::ListColumn::Name), std::string("hello.B"));
    QCOMPARE(SelectedName(*form), std::string("hello.B"));
    // A double click on a row saves it.
    answers.file = folder.File("double.bin");
    const int y = geometry.RowY(list.Top(), 1) + geometry.RowHeight / 2;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, y));
    QCOMPARE(answers.offered.back(), list.Cell(1, common::files::ListColumn::Name));
    QVERIFY(common::FileExists(answers.file));
}

// A row's tip names each troubled sector with its report line; below the rows there is none.
void FilesPaneTest::TipsNameTheTroubledSectors() {
    const FileDisk built = sectorscope::testing::FileDisks().front();
    TempFolder folder;
    Answers answers;
    auto form = MakeForm(answers);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->DropFiles({WriteDisk(folder, built)});
    auto* view = form->FilesPane1->View;
    const auto& list = form->FilesPane1->List();
    const auto geometry = view->Geometry();
    // The tip shown, or empty where the view declined to show one.
    const auto tipAt = [&](int y) {
        const QPoint at(5, y);
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return help.isAccepted() ? QToolTip::text().toStdString() : std::string();
    };
    const auto& files = list.Files().Files;
    for (std::size_t file = 0; file < files.size(); ++file) {
        const std::size_t row = list.RowOfFile(file);
        const std::string tip = tipAt(geometry.RowY(list.Top(), row) + geometry.RowHeight / 2);
        QVERIFY2(tip.rfind(files[file].Name + ": ", 0) == 0, tip.c_str());
        for (const std::uint32_t s : files[file].Troubled) {
            const auto& sector = form->FilesPane1->Volume().Sector(s);
            // Where it lies and its report line as the report counts them, from 1.
            const std::string place = std::to_string(sector.C) + "/" + std::to_string(sector.H) +
                                      "/" + std::to_string(sector.R) + " ";
            const std::string line = "(line " + std::to_string(sector.Line + 1) + ")";
            QVERIFY2(tip.find(place) != std::string::npos, tip.c_str());
            QVERIFY2(tip.find(line) != std::string::npos, tip.c_str());
        }
    }
    QVERIFY(
        std::any_of(files.begin(), files.end(), [](const auto& f) { return !f.Troubled.empty(); }));
    QVERIFY(list.RowCount() < list.RowsInSight());
    QVERIFY(tipAt(geometry.RowY(list.Top(), list.RowCount()) + geometry.RowHeight / 2).empty());
}

namespace {

// Every file below `folder` by its path there, with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    if (!std::filesystem::exists(folder)) return tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            const auto bytes = common::InFile(entry.path().string()).ReadAll();
            tree[std::filesystem::relative(entry.path(), folder).generic_string()] =
                std::string(bytes.begin(), bytes.end());
        }
    return tree;
}

} // namespace

// "Save all files..." asks first on a damaged disk, then writes what sectorscope-cli --extract
// writes: the same folders, names and bytes, files.txt and files.json included.
void FilesPaneTest::SaveAllWritesWhatTheConsoleExtracts() {
    const FileDisk built = sectorscope::testing::FileDisks().front();
    // On the disk: the console tool reads the image and writes its own tree there.
    common::testing::DiskFolder folder;
    Answers answers;
    auto form = MakeForm(answers);
    form->FormCreate({});
    const std::string image = folder.File(built.FileName);
    imagebuilder::WriteFile(image, built.Bytes);
    form->DropFiles({image});
    answers.folder = folder.File("window");
    answers.confirm = false;
    form->FilesPane1->SaveAllButton->click();
    QCOMPARE(answers.questions.size(), std::size_t(1));
    QVERIFY(Tree(answers.folder).empty());
    answers.confirm = true;
    form->FilesPane1->SaveAllButton->click();

    QProcess cli;
    cli.start(QStringLiteral(SECTORSCOPE_CLI),
              {QStringLiteral("--extract"), QString::fromStdString(folder.File("console")),
               QString::fromStdString(image)});
    QVERIFY(cli.waitForFinished(60000));
    const auto saved = Tree(answers.folder);
    QVERIFY2(saved.size() > 2, answers.told.empty() ? "nothing told" : answers.told.back().c_str());
    QVERIFY(saved.count(built.FileName.substr(0, built.FileName.rfind('.')) + "/files.txt"));
    QVERIFY(saved == Tree(folder.File("console")));
    QVERIFY2(answers.told.back().find("saved into " + answers.folder) != std::string::npos,
             answers.told.back().c_str());
}

void FilesPaneTest::NoFileSystemAndDisksReadWhileHidden() {
    TempFolder folder;
    Answers answers;
    const std::string plain = folder.File("plain.fdi");
    imagebuilder::WriteFile(plain, imagebuilder::FindGenerator("fdi")->build({}));
    auto form = MakeForm(answers);
    form->FormCreate({});
    QVERIFY(form->IsSectorDataWanted());
    form->DropFiles({plain});
    QCOMPARE(form->FilesPane1->Head->text(), QStringLiteral("No file system recognised"));
    QVERIFY(!form->FilesPane1->SaveAllButton->isEnabled());

    // Hidden, the pane costs a drop nothing: shown again, it says how to see the files.
    form->CheckBox4->click();
    QVERIFY(!form->IsSectorDataWanted());
    const FileDisk built = sectorscope::testing::FileDisks().front();
    form->DropFiles({WriteDisk(folder, built)});
    QVERIFY(!form->MapPane1->Disk().HasData());
    form->CheckBox4->click();
    QVERIFY(form->FilesPane1->Head->text().contains(QStringLiteral("drop it again")));
    form->DropFiles({WriteDisk(folder, built)});
    QVERIFY(form->FilesPane1->List().Files().Recognised());
    // The help text takes the files away with the report.
    form->Label2Click();
    QVERIFY(!form->FilesPane1->List().HasCatalogue());
    QVERIFY(form->MapPane1->Outlined().empty());
}

// A disk of a thousand files: a paint draws the rows in sight, not the whole list.
void FilesPaneTest::OnlyTheRowsInSightArePainted() {
    imagebuilder::FatDisk fat;
    fat.kilobytes = 1440;
    for (int folder = 0; folder < 10; ++folder) fat.folders.push_back("D" + std::to_string(folder));
    for (int i = 0; i < 1000; ++i)
        fat.files.emplace_back("D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".TXT",
                               imagebuilder::Bytes(1 + i % 7, 'x'));
    TempFolder folder;
    const std::string path = folder.File("many.fdi");
    imagebuilder::WriteFile(path, imagebuilder::WrapFdi(imagebuilder::BuildFat12(fat), {}));
    Answers answers;
    auto form = MakeForm(answers);
    form->FormCreate({});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->DropFiles({path});
    const auto& list = form->FilesPane1->List();
    QCOMPARE(list.RowCount(), std::size_t(1010));
    auto* view = form->FilesPane1->View;
    view->viewport()->repaint();
    QVERIFY(view->RowsPainted() > 3);
    QVERIFY(view->RowsPainted() <= list.RowsInSight() + 1);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    view->viewport()->repaint();
    QCOMPARE(list.Top() + list.RowsInSight(), list.RowCount());
    QCOMPARE(view->verticalScrollBar()->value(), int(list.Top()));
}

// Hidden, the window is the one people know; the choice outlives the window.
void FilesPaneTest::FilesShownIsKeptBetweenRuns() {
    QSettings(QStringLiteral("sectorscope"), QStringLiteral("sectorscope")).clear();
    Answers answers;
    int reportHeight = 0;
    {
        auto form = MakeForm(answers);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(!form->CheckBox4->isChecked());
        QVERIFY(!form->FilesPane1->isVisible());
        QCOMPARE(form->size(), QSize(580, 380));
        reportHeight = form->Memo1->height();
        form->CheckBox4->click();
        QApplication::processEvents();
        QVERIFY(form->FilesPane1->isVisible());
        QVERIFY(form->height() > 380);
        QVERIFY(form->FilesPane1->height() > 150);
        QVERIFY(form->Memo1->height() > 150);
    }
    {
        auto form = MakeForm(answers);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->CheckBox4->isChecked());
        QVERIFY(form->FilesPane1->isVisible());
        QVERIFY(!form->IsMapShown());
        form->CheckBox4->click();
        QApplication::processEvents();
        QVERIFY(!form->FilesPane1->isVisible());
        QCOMPARE(form->size(), QSize(580, 380));
        QCOMPARE(form->Memo1->height(), reportHeight);
    }
    auto form = MakeForm(answers);
    QVERIFY(!form->CheckBox4->isChecked());
    QVERIFY(!form->IsFilesShown());
}

QTEST_MAIN(FilesPaneTest)
#include "files_pane_test.moc"
