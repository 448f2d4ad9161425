// The header reader's real Win32 window in this process (under Wine in CI): drops, the help
// click, error boxes, and the transfer button with and without the companion.
//
//   headwarden_window_test FOLDER alone       (no companion running)
//   headwarden_window_test FOLDER companion   (the stand-in companion is up)
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "common/file_layer.h"
#include "common/files/file_saving.h"
#include "common/view_text.h"
#include "common/testing/win32_test.h"
#include "headwarden/testing/korvet_images.h"
#include "headwarden/texts.h"
#include "headwarden/winapp/form_main.h"
#include "tools/imagebuilder/cpm.h"

using namespace win32test;
using common::win32::HintText;
using headwarden::winapp::TFormMain;

namespace {

// Set by main before the first case runs; the test images are written here and the logs are looked
// for here.
std::string folder;

// Returns the full path, ready to be dropped on a window or passed as an argument. An empty string
// makes an empty file.
std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "\\" + name;
    imagebuilder::WriteFile(path, imagebuilder::Bytes(bytes.begin(), bytes.end()));
    return path;
}

// The text the memo should hold for these lines, joined with the CR LF that an edit control uses.
// Both string types have 16-bit units on Windows, so the units are copied one for one.
std::wstring Shown(const std::vector<std::string>& lines) {
    common::ReportBuffer report;
    for (const auto& line : lines) report.Add(line);
    const std::u16string text = common::JoinedViewText(report, 0, u"\r\n");
    return std::wstring(text.begin(), text.end());
}

std::wstring StatusText(const TFormMain& form) {
    // The length is in the low word of the answer; the high word tells how the text is drawn. The
    // terminator that SB_GETTEXTW adds falls on the string's own.
    std::wstring text(LOWORD(SendMessageW(form.StatusBar1, SB_GETTEXTLENGTHW, 0, 0)), L'\0');
    SendMessageW(form.StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return text;
}

void WithoutTheCompanion() {
    currentCase = "without the companion";
    TFormMain form;
    form.FormCreate({});
    RECT client{};
    GetClientRect(form.Handle(), &client);
    CHECK_EQ(client.right, 340);
    CHECK_EQ(client.bottom, 390);
    CHECK(Text(form.Handle()) == L"Headwarden");
    CHECK(Text(form.Memo1) == Shown(common::SplitLines(headwarden::helptext)));
    CHECK(!HasVisibleStyle(form.ButtonCopy2Kalinor));
    CHECK(!IsWindowEnabled(form.ButtonCopy2Kalinor));
    CHECK(HintText(form.ButtonHint, form.ButtonCopy2Kalinor) ==
          L"Copy DPH, DPB parameters to Kalinor");
    // The button is 18 pixels wide and ends 6 short of the 340-pixel client width, at 334.
    const RECT button = ChildRect(form.ButtonCopy2Kalinor);
    CHECK_EQ(button.right - button.left, 18);
    CHECK_EQ(button.right, 340 - 6);

    ShowWindow(form.Handle(), SW_SHOW);
    // Two files are dropped at once, the second of them empty: the report and the status bar must
    // both be about the first.
    Drop(form.Handle(),
         {Put("disk.img", headwarden::testing::KorvetImage()), Put("second.img", "")});
    CHECK(Text(form.Memo1) == Shown(headwarden::testing::DefaultReport()));
    CHECK(CaretAtEnd(form.Memo1));
    CHECK(!HasVisibleStyle(form.ButtonCopy2Kalinor));

    // The status bar names the file the report is about; the help text takes it away.
    CHECK(StatusText(form) == L"disk.img");
    CHECK(HintText(form.StatusHint, form.StatusBar1) == L"disk.img");
    CHECK(HintText(form.HelpHint, form.Label2) == Wide(headwarden::HelpLabelHint));
    Click(form.Label2);
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETLINECOUNT, 0, 0), 11);
    CHECK(StatusText(form).empty());
    CHECK(ChildRect(form.StatusBar1).bottom == 390);
    CHECK(ChildRect(form.Memo1).bottom <= ChildRect(form.StatusBar1).top);

    // Asks the window for its own minimum and then shrinks it to that. The limits are for the
    // whole window, frame included, which is also what SetWindowPos takes. At that size the labels
    // and the buttons must still not overlap, and the memo must keep some height.
    MINMAXINFO limits{};
    SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    SetWindowPos(form.Handle(), nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(form.Handle(), &client);
    CHECK(client.right < 340);
    CHECK(Apart(form.Label1, form.Label2));
    CHECK(Apart(form.CheckBox1, form.ButtonCopy2Kalinor));
    CHECK(ChildRect(form.Memo1).bottom > ChildRect(form.Memo1).top);
}

void ErrorBoxIsCentredBeforeTheWindowShows() {
    currentCase = "error box";
    const std::string image = Put("boxed.img", headwarden::testing::KorvetImage());
    // A folder stands where the log file should go, so writing the log fails and the message has
    // to name it.
    CreateDirectoryW(Wide(folder + "\\boxed.log").c_str(), nullptr);
    TFormMain form;
    // Away from the screen's edge, which a box never crosses.
    SetWindowPos(form.Handle(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Has to exist before FormCreate, which raises the box: a modal box would otherwise hold the
    // test until somebody closed it.
    BoxCloser boxes;
    form.FormCreate({image, "--log"});
    CHECK_EQ(boxes.Seen().count, 1);
    CHECK(boxes.Seen().text.find(L"boxed.log") != std::wstring::npos);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    CHECK(CentredOver(boxes.Seen().rect, window));
    CHECK(CaretAtEnd(form.Memo1));
}

// As people type it: the option first, then the file.
void OptionBeforeTheFile() {
    currentCase = "option before the file";
    const std::string image = Put("first.img", headwarden::testing::KorvetImage());
    TFormMain form;
    form.FormCreate({"--log", image});
    CHECK(form.IsLogWanted());
    // A length code of 3 shows that the image was read, so the option was not taken for the file
    // name. The log then lies beside the image, under its name with the extension changed.
    CHECK(form.Params().len == 3);
    CHECK(common::FileExists(folder + "\\first.log"));
}

void WithTheCompanion() {
    currentCase = "with the companion";
    TFormMain form;
    form.FormCreate({});
    // The window has not been shown yet, so the style is what can be checked here; IsWindowVisible
    // would also depend on the parent. The button appears because the companion is up, but stays
    // disabled until a disk gives it parameters to copy.
    CHECK(HasVisibleStyle(form.ButtonCopy2Kalinor));
    CHECK(!IsWindowEnabled(form.ButtonCopy2Kalinor));
    ShowWindow(form.Handle(), SW_SHOW);
    Drop(form.Handle(), {Put("disk.img", headwarden::testing::KorvetImage())});
    CHECK(HasVisibleStyle(form.ButtonCopy2Kalinor));
    CHECK(IsWindowEnabled(form.ButtonCopy2Kalinor));
    // Made before the click because SendMessageW returns only when the click has been handled, and
    // that includes the message box.
    BoxCloser boxes;
    SendMessageW(form.ButtonCopy2Kalinor, BM_CLICK, 0, 0);
    CHECK_EQ(boxes.Seen().count, 1);
    CHECK(boxes.Seen().text == Wide(headwarden::message1));
}

// Writes the choice straight to where the window keeps it, so a case calls this before it makes
// its form.
void KeepFilesShown(bool shown) {
    common::win32::KeepChoice(TFormMain::SettingsKey, TFormMain::FilesShownValue, shown);
}

// A Korvet disk in an FDI image: four files of users 0 and 1, a CRC error under GAME.COM and
// a sector of DATA.DAT missing.
constexpr const char* KorvetFiles = "README.TXT:3000,GAME.COM:20000,DATA.DAT:9000:1,NOTES.TXT:700";

// Builds the image anew on each call and writes it under the same name.
std::string WornKorvet() {
    const std::string path = folder + "\\worn.fdi";
    imagebuilder::WriteFile(path, imagebuilder::BuildCpm(imagebuilder::Params(
                                      {{"format", "korvet"},
                                       {"container", "fdi"},
                                       {"files", KorvetFiles},
                                       {"damage", "GAME.COM:crc:40,DATA.DAT:missing:3"}})));
    return path;
}

// The disk's files below the values, as the builder wrote them, with their damage; Enter
// saves the selected one, asking first for a damaged one.
void FilesBelowTheValues() {
    currentCase = "files below the values";
    KeepFilesShown(true);
    TFormMain form;
    std::vector<std::string> questions;
    std::string target = folder + "\\GAME.COM";
    common::files::SaveDialogs dialogs;
    dialogs.ChooseFile = [&](const std::string&) { return target; };
    dialogs.ChooseFolder = [] { return std::string(); };
    dialogs.Confirm = [&](const std::string& question) {
        questions.push_back(question);
        return true;
    };
    dialogs.Tell = [](bool, const std::string&) {};
    form.Files().SetDialogs(dialogs);
    form.FormCreate({WornKorvet()});
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    // A reference, so the checks after the second drop see the pane's new state through the same
    // name.
    const auto& list = form.Files().List();
    CHECK(form.Files().Visible());
    CHECK(list.Files().System == "CP/M 2.2 (Korvet)");
    const auto built = imagebuilder::ParseCpmFiles(KorvetFiles);
    CHECK_EQ(list.RowCount(), built.size());
    // Bounded by the shorter of the two, so a wrong row count is reported above without reading
    // past the end of either list.
    for (std::size_t row = 0; row < std::min(built.size(), list.RowCount()); ++row) {
        using common::files::ListColumn;
        const auto& file = built[row];
        CHECK(list.Cell(row, ListColumn::Name) == file.name);
        // The size is that of the whole records, not the one asked for: CP/M 2.2 counts files in
        // 128-byte records, so 3000 bytes take 24 of them, 3072 bytes.
        CHECK(list.Cell(row, ListColumn::Size) ==
              std::to_string(imagebuilder::CpmFileRecords(file.name, file.size).size()));
        // A CRC error still leaves data to read, so that file is damaged; a missing sector leaves
        // a gap, so that one is incomplete. The other two must not be touched by either.
        const char* verdict = file.name == "GAME.COM"   ? "damaged"
                              : file.name == "DATA.DAT" ? "incomplete"
                                                        : "intact";
        CHECK(list.Cell(row, ListColumn::Verdict) == verdict);
    }
    CHECK(ChildRect(form.Memo1).bottom < ChildRect(form.Files().ListView).top);

    SetFocus(form.Files().ListView);
    // Typing G selects GAME.COM, the one name that starts with it, and Enter then acts on the
    // selection. Both messages wait in the queue until Pump runs them, in this order.
    PostMessageW(form.Files().ListView, WM_CHAR, 'G', 1);
    PostMessageW(form.Files().ListView, WM_KEYDOWN, VK_RETURN, 1);
    Pump(form.Handle());
    CHECK_EQ(questions.size(), 1u);
    CHECK(!questions.empty() && questions[0].find("CRC error") != std::string::npos);
    // The file is saved whole in spite of the CRC error, with the same bytes the builder put on
    // the disk.
    CHECK(common::InFile(target).ReadAll() == imagebuilder::CpmFileRecords("GAME.COM", 20000));

    // A header whose checksum is wrong says why there are no files.
    Drop(form.Handle(), {Put("wrong.img", headwarden::testing::KorvetImage(
                                              {{"checksum", "wrong"}, {"size", "4096"}}))});
    CHECK(!list.HasCatalogue());
    CHECK(Utf8Text(form.Files().Head) == "No files read: the header's checksum is wrong.");
    KeepFilesShown(false);
}

// Hidden, the window is the one people know; the choice outlives the window.
void FilesShownIsKeptBetweenRuns() {
    currentCase = "files shown kept between runs";
    const auto client = [](const TFormMain& form) {
        RECT rect{};
        GetClientRect(form.Handle(), &rect);
        return rect;
    };
    // Removes the value instead of storing false, so the first window shows what happens when no
    // choice has been kept.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::FilesShownValue);
    {
        TFormMain form;
        form.FormCreate({WornKorvet()});
        ShowWindow(form.Handle(), SW_SHOW);
        CHECK(!form.Files().Visible());
        CHECK_EQ(client(form).bottom, 390);
        // The click changes the kept choice as well as the pane. The form ends with this block, so
        // the next one can learn of it only from the settings.
        SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
        Pump(form.Handle());
        CHECK(form.Files().Visible());
        CHECK(client(form).bottom > 390);
        // Read now: the disk was dropped while the pane was hidden.
        CHECK_EQ(form.Files().List().RowCount(), 4u);
    }
    {
        TFormMain form;
        form.FormCreate({});
        CHECK(form.Files().Visible());
        ShowWindow(form.Handle(), SW_SHOW);
        SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
        Pump(form.Handle());
        CHECK(!form.Files().Visible());
        // Hiding the pane must give back the plain size even in a window that opened with the pane
        // shown.
        CHECK_EQ(client(form).right, 340);
        CHECK_EQ(client(form).bottom, 390);
    }
    TFormMain form;
    CHECK(!form.Files().Visible());
}

} // namespace

int main(int argc, char** argv) {
    // A wrong number of arguments leaves the mode empty, so one check covers that and an unknown
    // mode.
    const std::string mode = argc == 3 ? argv[2] : "";
    if (mode != "alone" && mode != "companion") {
        std::fprintf(stderr, "usage: headwarden_window_test FOLDER alone|companion\n");
        return 64;
    }
    folder = argv[1];
    // The classes of common controls, such as the status bar, must be registered before a window
    // can create them, so this comes before the first form.
    common::win32::InitControls();
    // The window as a new user first sees it; the choice is put back at the end.
    const bool filesShown =
        common::win32::ReadKeptChoice(TFormMain::SettingsKey, TFormMain::FilesShownValue);
    KeepFilesShown(false);
    if (mode == "alone") {
        WithoutTheCompanion();
        ErrorBoxIsCentredBeforeTheWindowShows();
        FilesBelowTheValues();
        FilesShownIsKeptBetweenRuns();
        OptionBeforeTheFile();
    } else {
        WithTheCompanion();
    }
    // The cases overwrite or delete the stored choice, so it is put back from the copy read before
    // they ran.
    KeepFilesShown(filesShown);
    return Finish();
}
