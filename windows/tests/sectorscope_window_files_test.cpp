// The files pane of the analyser's real Win32 window in this process (under Wine in CI), over
// generated disks with file systems and damage: the list, the map and the report lead to each
// other, the keyboard works as in a file manager, saving writes what the console's extraction
// writes, and the choice to show the pane is kept.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "common/file_layer.h"
#include "common/files/extract.h"
#include "common/files/file_saving.h"
#include "common/testing/win32_test.h"
#include "sectorscope_window_files_test.h"
#include "sectorscope/help_text.h"
#include "sectorscope/shell/map_pane_model.h"
#include "sectorscope/testing/file_disks.h"
#include "sectorscope/win32/control_ids.h"
#include "sectorscope/win32/form_main.h"

using namespace win32test;
using common::files::NoFile;
using common::win32::HintText;
using sectorscope::testing::FileDisk;
using sectorscope::win32::TFormMain;

namespace {

// Set by FilesPaneChecks before the first check runs; every path made by File starts with it.
std::string folder;

std::string File(const std::string& name) {
    return folder + "\\" + name;
}

// Reads a DWORD setting of the window. A missing value, or one of another type, comes back as
// nullopt, which keeps "never stored" apart from a stored 0.
std::optional<DWORD> Kept(const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, name, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// The counterpart of Kept: nullopt deletes the value, so passing back what Kept returned restores
// the absence of a setting as well as its number.
void Keep(const wchar_t* name, std::optional<DWORD> value) {
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, name);
        return;
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, name, REG_DWORD, &*value,
                    sizeof *value);
}

// What the window asked and told while saving, and the answers it got.
struct Answers {
    std::vector<std::string> questions;
    std::vector<std::string> told;
    // The reply to every question until a test changes it.
    bool confirm = true;
    std::string file;
    std::string folder;
    // Names suggested to the file dialog, one for each time it was opened; an empty list means
    // that saving stopped before that point.
    std::vector<std::string> offered;
};

// Replaces the pane's dialogs with functions that record and reply. They hold answers by
// reference, so a test can change a reply between two actions, and the object must stay in place
// while the form can still ask.
void AnswerFor(TFormMain& form, Answers& answers) {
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
    form.Files().SetDialogs(std::move(dialogs));
}

// A key as the user presses it, to the control that has the focus.
void Key(HWND main, WPARAM code) {
    // Both messages are posted before Pump runs, so they go to the same control even if the key
    // moves the focus. The 1 is a repeat count of one; 0xC0000001 adds the two top bits that mark
    // a release of a key that was down.
    PostMessageW(GetFocus(), WM_KEYDOWN, code, 1);
    PostMessageW(GetFocus(), WM_KEYUP, code, 0xC0000001);
    Pump(main);
}

void Type(HWND main, const std::string& text) {
    // Characters are posted directly as WM_CHAR, one for each char, so the text should be plain
    // ASCII.
    for (const char c : text) PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(c), 1);
    Pump(main);
}

// An empty string stands for no selection, which lets the map check compare it with the owner of a
// sector that belongs to no file.
std::string SelectedName(const TFormMain& form) {
    const auto& list = form.Files().List();
    const std::size_t file = list.SelectedFile();
    return file == NoFile ? std::string() : list.Files().Files[file].Name;
}

// Takes a copy, so the caller's order survives. It is used where only the set of sectors matters
// and not the order in which they were outlined.
std::vector<std::uint32_t> Sorted(std::vector<std::uint32_t> sectors) {
    std::sort(sectors.begin(), sectors.end());
    return sectors;
}

bool Troubled(const sectorscope::DiskSector& sector) {
    using namespace sectorscope;
    return sector.States & (CrcError | DeletedData | DataShort | DataAbsent | NoIdField);
}

// Turns the sector's cell from layout to pane coordinates and clicks its middle: a cell at X 10
// with width 8 is clicked at X 14. The form must have a disk whose layout includes this sector.
void ClickSector(const TFormMain& form, std::size_t sector) {
    const auto& map = form.Map();
    const auto cell = map.Fit().ToPane(map.Layout().SectorCells[sector]);
    const LPARAM at = MAKELPARAM(cell.X + cell.Width / 2, cell.Y + cell.Height / 2);
    SendMessageW(form.MapView, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(form.MapView, WM_LBUTTONUP, 0, at);
    Pump(form.Handle());
}

// A window with the map and the files shown, large enough for both, the disk dropped on it.
struct Shown {
    // Declared before answers, and both exist by the time the constructor's body ties them
    // together.
    TFormMain form{sectorscope::helptext};
    Answers answers;

    // The drop comes last: by then the dialogs are replaced and the window has its size. The test
    // can use the list and the map as soon as the constructor returns.
    explicit Shown(const std::string& image) {
        form.FormCreate({});
        AnswerFor(form, answers);
        ShowWindow(form.Handle(), SW_SHOW);
        SetForegroundWindow(form.Handle());
        SetWindowPos(form.Handle(), nullptr, 0, 0, 1000, 740, SWP_NOMOVE | SWP_NOZORDER);
        Drop(form.Handle(), {image});
    }
};

// Returns the path ready to be dropped. Writing the same disk again replaces the file.
std::string WriteDisk(const FileDisk& disk) {
    imagebuilder::WriteFile(File(disk.FileName), disk.Bytes);
    return File(disk.FileName);
}

// Every file chosen in the list outlines exactly the sectors the builder put it in and selects
// the report line of its first troubled sector, or else its first; every sector clicked on the
// map selects the file the builder put there, or none where it put none.
void ListMapAndReportLeadToEachOther() {
    for (const FileDisk& built : sectorscope::testing::FileDisks()) {
        currentCase = built.FileName.c_str();
        Shown shown(WriteDisk(built));
        TFormMain& form = shown.form;
        // References into the form, not copies, so each read below sees the state after the latest
        // key or click.
        const auto& list = form.Files().List();
        const auto& disk = form.Map().Disk();
        CHECK(list.Files().Recognised());
        SetFocus(form.Files().ListView);
        // Home puts the selection on row 0, because the loop sends Down only from row 1 on.
        Key(form.Handle(), VK_HOME);
        std::size_t checked = 0;
        for (std::size_t row = 0; row < list.RowCount(); ++row) {
            if (row > 0) Key(form.Handle(), VK_DOWN);
            CHECK_EQ(list.SelectedRow(), row);
            // Key sends to whatever has the focus. If following a file into the map or the report
            // took the focus away, the next Down would miss the list.
            CHECK(GetFocus() == form.Files().ListView);
            const std::string name = list.Files().Files[list.SelectedFile()].Name;
            const auto& named = built.Plain.fileSectors;
            // The builder lists sectors for files only, so a name it does not know is a folder and
            // is passed over.
            if (std::none_of(named.begin(), named.end(),
                             [&](const auto& f) { return f.first == name; }))
                continue; // a folder
            const auto sectors = built.SectorsOf(disk, name);
            CHECK(Sorted(form.Map().Outlined()) == Sorted(sectors));
            // A file without sectors has passed with an empty outline and has no report line to
            // look for.
            if (sectors.empty()) continue;
            // Searched in the builder's order, not in sorted order. For sectors 7, 3, 9 with
            // damage in 9 the lead is 9; with no damage it is 7.
            const auto troubled = std::find_if(sectors.begin(), sectors.end(),
                                               [&](auto s) { return Troubled(disk.Sectors()[s]); });
            const auto lead = troubled != sectors.end() ? *troubled : sectors.front();
            CHECK_EQ(form.ReportView().Model().Caret().Line,
                     std::size_t(disk.Sectors()[lead].Line));
            ++checked;
        }
        // Guards against a loop that skipped nearly everything and so proved nothing; each disk
        // needs at least five files with sectors.
        CHECK(checked >= 5);

        std::size_t owned = 0;
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            ClickSector(form, s);
            const auto owner = built.OwnerOf(disk, s);
            CHECK(SelectedName(form) == owner.value_or(""));
            if (owner) {
                ++owned;
                CHECK(Sorted(form.Map().Outlined()) == Sorted(built.SectorsOf(disk, *owner)));
            } else {
                CHECK(form.Map().Outlined().empty());
                // A sector without an owner must still be explained in the status line, as free
                // space or as part of the directory.
                const std::string status = Utf8Text(form.Files().Status);
                CHECK(status.ends_with(": free") || status.ends_with(": directory"));
            }
        }
        CHECK(owned > 20);
        // The loop accepts either word for an unowned sector; here sector 0 must be named as
        // directory.
        ClickSector(form, 0);
        CHECK(Utf8Text(form.Files().Status).ends_with(": directory"));
    }
}

void KeyboardWorksAsInAFileManager() {
    currentCase = "files keyboard";
    const FileDisk built = sectorscope::testing::FileDisks().front();
    Shown shown(WriteDisk(built));
    TFormMain& form = shown.form;
    Answers& answers = shown.answers;
    const HWND main = form.Handle();
    SetFocus(form.Files().ListView);
    // Rows in the directory's order: hello.B screen.C table.D notes.# ?ld.C game.C.
    Key(main, VK_DOWN);
    // With nothing selected before, the first Down lands on the first row and does not skip it.
    CHECK(SelectedName(form) == "hello.B");
    Key(main, VK_END);
    CHECK(SelectedName(form) == "game.C");
    // The letters act together as a prefix: "ta" leads from game.C back to table.D, and Up then
    // goes to the row before it.
    Type(main, "ta");
    CHECK(SelectedName(form) == "table.D");
    Key(main, VK_UP);
    CHECK(SelectedName(form) == "screen.C");

    // Enter saves the selected file; a damaged one asks first, naming the sector.
    Key(main, VK_END);
    // Refusing must end the save after the question: one question is recorded and no file name is
    // ever offered.
    answers.confirm = false;
    Key(main, VK_RETURN);
    CHECK_EQ(answers.questions.size(), 1u);
    CHECK(!answers.questions.empty() &&
          answers.questions[0].find("CRC error") != std::string::npos);
    CHECK(answers.offered.empty());
    answers.confirm = true;
    answers.file = File("saved.bin");
    Key(main, VK_RETURN);
    // Comparing the whole list shows both that the refused attempt offered nothing and that the
    // accepted one suggested the file's own name.
    CHECK(answers.offered == std::vector<std::string>{"game.C"});
    const auto& list = form.Files().List();
    // The expected bytes come from the same volume through the extraction code, so a damaged file
    // is held to what extraction would give.
    CHECK(common::InFile(answers.file).ReadAll() ==
          common::files::FileBytes(form.Files().Volume(), list.Files().Files[list.SelectedFile()]));
    // The button does the same; an intact file is saved without a question.
    Key(main, VK_HOME);
    answers.file = File("hello.bin");
    SendMessageW(form.Files().SaveFileButton, BM_CLICK, 0, 0);
    Pump(main);
    // Still the two questions about game.C, one refused and one accepted; the intact hello.B added
    // none.
    CHECK_EQ(answers.questions.size(), 2u);
    CHECK(common::FileExists(answers.file));

    // A click on a title sorts by it; a double click on a row saves it.
    const auto geometry = form.Files().ListControl().Geometry();
    const HWND view = form.Files().ListView;
    // Two pixels past Edges[2], at half the header's height, falls inside the title of the Size
    // column.
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(geometry.Edges[2] + 2, geometry.HeaderHeight / 2));
    SendMessageW(view, WM_LBUTTONUP, 0,
                 MAKELPARAM(geometry.Edges[2] + 2, geometry.HeaderHeight / 2));
    CHECK(list.SortColumn() == common::files::ListColumn::Size);
    CHECK(list.Cell(0, common::files::ListColumn::Name) == "hello.B");
    CHECK(SelectedName(form) == "hello.B");
    answers.file = File("double.bin");
    // The middle of row 1, measured from the row now at the top of the view.
    const int y = geometry.RowY(list.Top(), 1) + geometry.RowHeight / 2;
    // Windows reports a double click as down, up, double click, up, so the same four messages are
    // sent.
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, y));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
    SendMessageW(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, y));
    SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(5, y));
    // The rows are now ordered by size, so the expected name is read from the list and not written
    // out.
    CHECK(!answers.offered.empty() &&
          answers.offered.back() == list.Cell(1, common::files::ListColumn::Name));
    CHECK(common::FileExists(answers.file));

    // The tip over a damaged file names its troubled sector.
    const int damaged = geometry.RowY(list.Top(), list.RowOfFile(5)) + geometry.RowHeight / 2;
    SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(5, damaged));
    CHECK(HintText(form.Files().ListControl().Tip(), view).find(L"CRC error") !=
          std::wstring::npos);
}

// "Save all files..." asks first on a damaged disk, then writes every file where the console's
// extraction puts it, with its bytes, and files.txt beside them.
void SaveAllWritesTheExtraction() {
    currentCase = "files saved all";
    const FileDisk built = sectorscope::testing::FileDisks().front();
    Shown shown(WriteDisk(built));
    TFormMain& form = shown.form;
    Answers& answers = shown.answers;
    answers.folder = File("all");
    answers.confirm = false;
    SendMessageW(form.Files().SaveAllButton, BM_CLICK, 0, 0);
    Pump(form.Handle());
    CHECK_EQ(answers.questions.size(), 1u);
    // A refusal must come before anything is written, so not even the target folder may exist.
    CHECK(!common::FileExists(answers.folder));
    answers.confirm = true;
    SendMessageW(form.Files().SaveAllButton, BM_CLICK, 0, 0);
    Pump(form.Handle());
    // The disk gets a folder of its own, named after its file without the extension: x.fdi would
    // go to all/x.
    const std::string saved =
        answers.folder + "/" + built.FileName.substr(0, built.FileName.rfind('.'));
    CHECK(common::FileExists(saved + "/files.txt"));
    const auto& catalogue = form.Files().List().Files();
    // One path for each catalogue entry, folders included, so the same index f serves both lists
    // even though folders are skipped.
    const auto paths = common::files::ExtractionPaths(catalogue);
    for (std::size_t f = 0; f < catalogue.Files.size(); ++f) {
        if (catalogue.Files[f].Folder) continue;
        CHECK(common::FileExists(saved + "/" + paths[f]) &&
              common::InFile(saved + "/" + paths[f]).ReadAll() ==
                  common::files::FileBytes(form.Files().Volume(), catalogue.Files[f]));
    }
    CHECK(!answers.told.empty() && answers.told.back().find("saved into") != std::string::npos);
}

// A disk of a thousand files: a paint draws the rows in sight, not the whole list.
void OnlyTheRowsInSightArePainted() {
    currentCase = "files rows in sight";
    imagebuilder::FatDisk fat;
    fat.kilobytes = 1440;
    // Ten folders, D0 to D9, take a hundred files each: file 250 goes to D2, as 250 / 100 is 2.
    // Sizes run from 1 to 7 bytes, so a thousand files fit the disk.
    for (int d = 0; d < 10; ++d) fat.folders.push_back("D" + std::to_string(d));
    for (int i = 0; i < 1000; ++i)
        fat.files.emplace_back("D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".TXT",
                               imagebuilder::Bytes(1 + i % 7, 'x'));
    imagebuilder::WriteFile(File("many.fdi"),
                            imagebuilder::WrapFdi(imagebuilder::BuildFat12(fat), {}));
    Shown shown(File("many.fdi"));
    TFormMain& form = shown.form;
    const auto& list = form.Files().List();
    // The 1000 files and their 10 folders each have a row.
    CHECK_EQ(list.RowCount(), 1010u);
    // Invalidates the whole list and paints it before returning, so the count read next belongs to
    // a full repaint.
    RedrawWindow(form.Files().ListView, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const auto painted = form.Files().ListControl().RowsPainted();
    // The extra one allows for a row cut off at the bottom edge; the lower bound catches a paint
    // that drew next to nothing.
    CHECK(painted > 3 && painted <= list.RowsInSight() + 1);
    SetFocus(form.Files().ListView);
    Key(form.Handle(), VK_END);
    // End must bring the last row to the bottom with no blank space under it: with 20 rows in
    // sight, Top would be 990.
    CHECK_EQ(list.Top() + list.RowsInSight(), list.RowCount());
    CHECK_EQ(GetScrollPos(form.Files().ListView, SB_VERT), static_cast<int>(list.Top()));
}

void NoFileSystemAndDisksReadWhileHidden() {
    currentCase = "files hidden";
    imagebuilder::WriteFile(File("plain.fdi"), imagebuilder::FindGenerator("fdi")->build({}));
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    // The setting stored by FilesPaneChecks shows the pane from the start, so sector data is
    // wanted before any disk is dropped.
    CHECK(form.IsSectorDataWanted());
    Drop(form.Handle(), {File("plain.fdi")});
    CHECK(Utf8Text(form.Files().Head) == "No file system recognised");
    CHECK(!IsWindowEnabled(form.Files().SaveAllButton));
    SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
    // The map's setting is still 1 here, so it is the files pane that decides whether sector data
    // is kept.
    CHECK(!form.IsSectorDataWanted());
    const FileDisk built = sectorscope::testing::FileDisks().front();
    // Read while the pane is hidden, this disk keeps no sector data. Showing the pane afterwards
    // cannot list its files, so the heading asks for another drop, and that drop brings the list.
    Drop(form.Handle(), {WriteDisk(built)});
    CHECK(!form.Map().Disk().HasData());
    SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
    CHECK(Utf8Text(form.Files().Head).find("drop it again") != std::string::npos);
    Drop(form.Handle(), {WriteDisk(built)});
    CHECK(form.Files().List().Files().Recognised());
    // The help text takes the files away with the report.
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(sectorscope::win32::IdLabel2, STN_CLICKED),
                 reinterpret_cast<LPARAM>(form.Label2));
    CHECK(!form.Files().List().HasCatalogue());
}

// Hidden, the window is the one people know; the choice outlives the window.
void FilesShownIsKeptBetweenRuns() {
    currentCase = "files shown kept between runs";
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    const auto client = [](const TFormMain& form) {
        RECT rect{};
        GetClientRect(form.Handle(), &rect);
        return rect;
    };
    // Without a stored value the first window shows the default, which is a hidden pane.
    Keep(TFormMain::FilesShownValue, std::nullopt);
    int memoHeight = 0;
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        ShowWindow(form.Handle(), SW_SHOW);
        CHECK(!form.Files().Visible());
        CHECK(!HasVisibleStyle(form.Files().ListView));
        CHECK_EQ(client(form).right, 580);
        CHECK_EQ(client(form).bottom, 380);
        const RECT memo = ChildRect(form.Memo1);
        // Remembered past this window's life, to check that the second one gives the report the
        // same height once its pane is hidden.
        memoHeight = memo.bottom - memo.top;
        SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
        Pump(form.Handle());
        CHECK(form.Files().Visible());
        CHECK(client(form).bottom > 380);
        const RECT list = ChildRect(form.Files().ListView);
        CHECK(list.bottom - list.top > 100);
        CHECK(ChildRect(form.Memo1).bottom < list.top);
        // The choice is stored by the click itself, while the window is still open.
        CHECK(Kept(TFormMain::FilesShownValue) == 1u);
    }
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        // This new window was told nothing, so it can only have the pane from the stored value.
        CHECK(form.Files().Visible());
        CHECK(client(form).bottom > 380);
        ShowWindow(form.Handle(), SW_SHOW);
        SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
        Pump(form.Handle());
        CHECK(!form.Files().Visible());
        CHECK_EQ(client(form).right, 580);
        CHECK_EQ(client(form).bottom, 380);
        const RECT memo = ChildRect(form.Memo1);
        CHECK_EQ(memo.bottom - memo.top, memoHeight);
    }
    // FormCreate is not called here: a form that is only constructed shows no pane and wants no
    // sector data.
    TFormMain form(sectorscope::helptext);
    CHECK(!form.Files().Visible());
    CHECK(!form.IsSectorDataWanted());
}

} // namespace

// Runs the checks in the given folder. The user's two settings are read first and put back last,
// since the checks overwrite them in the registry.
void FilesPaneChecks(const std::string& workFolder) {
    folder = workFolder;
    const auto savedMap = Kept(TFormMain::MapShownValue);
    const auto savedFiles = Kept(TFormMain::FilesShownValue);
    // Both panes are stored as shown, because the forms made by the next checks take their panes
    // from these values.
    Keep(TFormMain::MapShownValue, 1);
    Keep(TFormMain::FilesShownValue, 1);
    ListMapAndReportLeadToEachOther();
    KeyboardWorksAsInAFileManager();
    SaveAllWritesTheExtraction();
    OnlyTheRowsInSightArePainted();
    NoFileSystemAndDisksReadWhileHidden();
    // The last check expects a client area of exactly 580 by 380 with the files hidden, so it runs
    // with the map turned off.
    Keep(TFormMain::MapShownValue, 0);
    FilesShownIsKeptBetweenRuns();
    Keep(TFormMain::MapShownValue, savedMap);
    Keep(TFormMain::FilesShownValue, savedFiles);
}
