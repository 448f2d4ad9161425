// The analyser's real Win32 window in this process (under Wine in CI): what a drop, a click or
// a file error does to it, checked through the window's own controls.
//
//   sectorscope_window_test FOLDER    (an empty folder to work in)
#include <windows.h>

#include <commctrl.h>

#include <iostream>
#include <sstream>

#include "common/file_layer.h"
#include "common/view_text.h"
#include "common/testing/temp_folder.h"
#include "common/testing/win32_test.h"
#include "sectorscope/cli/console_window.h"
#include "sectorscope/help_text.h"
#include "sectorscope/testing/state_images.h"
#include "sectorscope/win32/control_ids.h"
#include "sectorscope/win32/form_main.h"
#include "tools/imagebuilder/generators.h"

using namespace win32test;
using common::testing::ReadBytes;
using common::win32::HintText;
using sectorscope::win32::TFormMain;

namespace {

std::string folder;

std::string File(const std::string& name) {
    return folder + "\\" + name;
}

std::string Sample(const std::string& sampleName, const std::string& fileName) {
    for (const auto& sample : imagebuilder::Samples()) {
        if (sample.fileName != sampleName) continue;
        imagebuilder::WriteFile(
            File(fileName), imagebuilder::FindGenerator(sample.generator)->build(sample.params));
        return File(fileName);
    }
    return {};
}

std::wstring Shown(const common::ReportBuffer& report) {
    const std::u16string text = common::JoinedViewText(report, 0, u"\r\n");
    return std::wstring(text.begin(), text.end());
}

// What the core reports for that file, as the console tool prints it, shown.
std::wstring CoreReport(const std::string& file) {
    std::ostringstream printed, ignored;
    common::StreamedReport report(&printed, false);
    sectorscope::ConsoleWindow console(report, ignored, nullptr, "test", false, false);
    console.BeginDrop(file);
    sectorscope::FormDropFiles(console, {file});
    console.EndDrop(true);
    common::ReportBuffer lines;
    std::istringstream in(printed.str());
    for (std::string line; std::getline(in, line);) lines.Add(line);
    return Shown(lines);
}

std::wstring Shown(const std::string& lines) {
    common::ReportBuffer report;
    report.Add(lines);
    return Shown(report);
}

DWORD CaretStart(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start;
}

// The last line lies in the visible part of the view.
bool EndInView(HWND edit) {
    RECT client{};
    GetClientRect(edit, &client);
    const int lineHeight = common::win32::TextSize(edit, L"").cy;
    const int visible = std::max(1, static_cast<int>(client.bottom / lineHeight));
    const auto first = static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const auto last = static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0)) - 1;
    return first <= last && last < first + visible;
}

DWORD SelectionEnd(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end;
}

std::wstring Clipboard(HWND owner) {
    std::wstring copied;
    if (OpenClipboard(owner)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            copied = static_cast<const wchar_t*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return copied;
}

// Keys as the user presses them, with Ctrl and Shift held or not, to the focused control.
class Keyboard {
  public:
    explicit Keyboard(HWND main) : main_(main) {}
    ~Keyboard() { Press(0, false, false); }
    void Press(WPARAM code, bool control, bool shift) {
        keys_[VK_CONTROL] = control ? 0x80 : 0;
        keys_[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys_);
        if (code == 0) return;
        PostMessageW(GetFocus(), WM_KEYDOWN, code, 1);
        PostMessageW(GetFocus(), WM_KEYUP, code, 0xC0000001);
        Pump(main_);
    }

  private:
    HWND main_;
    BYTE keys_[256] = {};
};

std::wstring StatusText(const TFormMain& form) {
    std::wstring text(LOWORD(SendMessageW(form.StatusBar1, SB_GETTEXTLENGTHW, 0, 0)), L'\0');
    SendMessageW(form.StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    return text;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

void StartsAsDescribed() {
    currentCase = "starts as described";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    CHECK_EQ(CaretStart(form.Memo1), 0u);
    CHECK(!IsWindowVisible(form.Handle()));
    CHECK(!HasVisibleStyle(form.ProgressBar1));
    CHECK(StatusText(form).empty());
    CHECK(Text(form.Handle()) == L"Sectorscope");
    // Read-only: typing changes nothing.
    SendMessageW(form.Memo1, WM_CHAR, L'x', 1);
    CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    // Every help line fits: no horizontal bar.
    CHECK(!(GetWindowLongPtrW(form.Memo1, GWL_STYLE) & WS_HSCROLL));

    RECT client{};
    GetClientRect(form.Handle(), &client);
    CHECK_EQ(client.right, 580);
    CHECK_EQ(client.bottom, 380);
    RECT window{};
    GetWindowRect(form.Handle(), &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    CHECK(CentredOver(window, monitor.rcWork));

    const RECT label1 = ChildRect(form.Label1), label2 = ChildRect(form.Label2);
    CHECK_EQ(label1.top, 6);
    CHECK(std::abs((label1.left + label1.right) / 2 - 290) <= 1);
    CHECK_EQ(label2.right, 580 - 6);
    CHECK_EQ(label2.top, 6);
    CHECK(ChildRect(form.CheckBox2).top > label1.bottom);
    CHECK(ChildRect(form.CheckBox1).top > ChildRect(form.CheckBox2).top);
    CHECK(ChildRect(form.Memo1).top > ChildRect(form.CheckBox1).bottom);
    const RECT status = ChildRect(form.StatusBar1);
    CHECK_EQ(status.bottom, 380);
    CHECK_EQ(status.bottom - status.top, 30);
    CHECK_EQ(ChildRect(form.Memo1).bottom, status.top - 6);
    int parts[2] = {};
    SendMessageW(form.StatusBar1, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    CHECK_EQ(parts[0], 150);
    CHECK_EQ(parts[1], 200);
    const RECT progress = ChildRect(form.ProgressBar1);
    CHECK_EQ(progress.left, 155);
    CHECK_EQ(progress.top, 5);
    CHECK_EQ(progress.right, 580 - 24);
    CHECK_EQ(progress.bottom - progress.top, 20);
}

void DropHandlesTheFirstNameAndEndsInView() {
    currentCase = "a drop";
    const auto image = Sample("fdi-sample.fdi", "disk.fdi");
    const auto other = Sample("td-compressed.td0", "other.td0");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    Drop(form.Handle(), {image, other});
    CHECK(Text(form.Memo1) == CoreReport(image));
    CHECK(CaretAtEnd(form.Memo1));
    CHECK(EndInView(form.Memo1));
    CHECK(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0) > 0);
    CHECK(StatusText(form) == L"   disk.fdi");
    CHECK(HintText(form.StatusHint, form.StatusBar1) == L"disk.fdi");
    CHECK(HasVisibleStyle(form.ProgressBar1));
    CHECK(!common::FileExists(File("disk.log")));

    // A file too small for an image changes nothing.
    imagebuilder::WriteFile(File("tiny.fdi"), imagebuilder::Bytes(33, 'F'));
    const std::wstring before = Text(form.Memo1);
    Drop(form.Handle(), {File("tiny.fdi"), other});
    CHECK(Text(form.Memo1) == before);
}

void CyrillicNamesEndToEnd() {
    currentCase = "Cyrillic names";
    const std::string name = "\xD0\x9E\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7"; // "Образ"
    const auto image = Sample("fdi-sample.fdi", name + ".fdi");
    const std::string original = ReadBytes(image);
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    form.SetLogWanted(true);
    form.SetDumpWanted(true);
    Drop(form.Handle(), {image});
    CHECK(Contains(Text(form.Memo1), L"Analyze file: " + Wide(image)));
    CHECK(StatusText(form) == L"   " + Wide(name) + L".fdi");
    const std::wstring logName = Wide(File(name + ".log"));
    CHECK(GetFileAttributesW(logName.c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK(GetFileAttributesW(Wide(File(name + ".xdi")).c_str()) != INVALID_FILE_ATTRIBUTES);
    std::string saved;
    for (std::size_t i = 0; i < form.Report().Count(); ++i)
        saved += std::string(form.Report().Line(i)) + "\r\n";
    CHECK(ReadBytes(File(name + ".log")) == saved);

    // The log and its dump give the image back, replacing the file of that name.
    imagebuilder::WriteFile(image, imagebuilder::Bytes(64, 'x'));
    Drop(form.Handle(), {File(name + ".log")});
    CHECK(ReadBytes(image) == original);
    CHECK(Contains(Text(form.Memo1), Wide(File(name + ".xdi")) + L" - OK!"));
}

void HelpClickRestoresTheHelpText() {
    currentCase = "help click";
    const auto image = Sample("cpc-extended.dsk", "help.dsk");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({image, "-d"});
    CHECK(HasVisibleStyle(form.ProgressBar1));
    Click(form.Label2);
    CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    CHECK_EQ(CaretStart(form.Memo1), 0u);
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    CHECK(StatusText(form).empty());
    CHECK(HintText(form.StatusHint, form.StatusBar1).empty());
    CHECK(!HasVisibleStyle(form.ProgressBar1));
    // The hint says what the click takes away.
    CHECK(Contains(HintText(form.HelpHint, form.Label2), L"in place of the report"));
    CHECK(form.IsDumpWanted());
    CHECK(!form.IsLogWanted());
}

// As people type it: the options first, then the file; the window opens on its analysis.
void OptionsBeforeTheFile() {
    currentCase = "options before the file";
    const auto image = Sample("fdi-sample.fdi", "first.fdi");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({"-l", "--dump", image});
    CHECK(form.IsLogWanted());
    CHECK(form.IsDumpWanted());
    CHECK(Text(form.Memo1).rfind(L"Analyze file: " + Wide(image), 0) == 0);
    CHECK(common::FileExists(File("first.log")));
    CHECK(common::FileExists(File("first.xdi")));
    CHECK(form.Map().HasMap());
}

void ErrorBoxesAreCentredOverTheWindow() {
    currentCase = "error boxes";
    const auto image = Sample("fdi-sample.fdi", "locked.fdi");
    // Another program holds the file open for itself alone.
    HANDLE lock =
        CreateFileW(Wide(image).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(lock != INVALID_HANDLE_VALUE);
    {
        TFormMain form(sectorscope::helptext);
        BoxCloser boxes;
        form.FormCreate({image});
        CHECK_EQ(boxes.Seen().count, 1);
        CHECK(Contains(boxes.Seen().text, Wide(image)));
        CHECK(Contains(boxes.Seen().text, L"cannot open for reading"));
        CHECK(boxes.Seen().owner == form.Handle());
        RECT window{};
        GetWindowRect(form.Handle(), &window);
        CHECK(CentredOver(boxes.Seen().rect, window));
        CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    }
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        SetWindowPos(form.Handle(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(form.Handle(), SW_SHOW);
        BoxCloser boxes;
        Drop(form.Handle(), {image});
        CHECK_EQ(boxes.Seen().count, 1);
        RECT window{};
        GetWindowRect(form.Handle(), &window);
        CHECK(CentredOver(boxes.Seen().rect, window));
    }
    CloseHandle(lock);
}

void MinimumSizeKeepsTheLabelsApart() {
    currentCase = "minimum size";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    MINMAXINFO limits{};
    SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    SetWindowPos(form.Handle(), nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(form.Handle(), &client);
    CHECK(client.right < 580);
    CHECK(Apart(form.Label1, form.Label2));
    const RECT memo = ChildRect(form.Memo1);
    CHECK(memo.bottom - memo.top >= 4 * common::win32::TextSize(form.Memo1, L"").cy);
    CHECK(ChildRect(form.ProgressBar1).right > ChildRect(form.ProgressBar1).left);
    // One pixel narrower and the labels would meet.
    SetWindowPos(form.Handle(), nullptr, 0, 0, limits.ptMinTrackSize.x - 1, limits.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(form.Handle(), &client);
    const RECT label1 = ChildRect(form.Label1), label2 = ChildRect(form.Label2);
    CHECK(label2.left - label1.right <= 2 * 6 + 1);
}

bool HorizontalBarShown(HWND edit) {
    return (GetWindowLongPtrW(edit, GWL_STYLE) & WS_HSCROLL) != 0;
}

// The bar shows only while a line is wider than the view.
void HorizontalBarOnlyWhenALineIsWider() {
    currentCase = "horizontal scroll bar";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    form.ClearReport();
    form.AddLine("Analyze file: disk.fdi");
    CHECK(!HorizontalBarShown(form.Memo1));
    form.AddLine("Analyze file: " + std::string(200, 'x') + ".fdi");
    CHECK(HorizontalBarShown(form.Memo1));
    form.ClearReport();
    CHECK(!HorizontalBarShown(form.Memo1));

    // The help text's rule of 68 dashes against the view's width, as the window is resized.
    form.Label2Click();
    const SIZE rule = common::win32::TextSize(form.Memo1, std::wstring(68, L'-'));
    MINMAXINFO limits{};
    SendMessageW(form.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    for (const LONG width : {limits.ptMinTrackSize.x, 2 * rule.cx}) {
        SetWindowPos(form.Handle(), nullptr, 0, 0, width, limits.ptMinTrackSize.y,
                     SWP_NOMOVE | SWP_NOZORDER);
        RECT view{};
        SendMessageW(form.Memo1, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&view));
        CHECK(HorizontalBarShown(form.Memo1) == (rule.cx > view.right - view.left));
    }
    CHECK(!HorizontalBarShown(form.Memo1));
}

void LongNameIsElidedInTheMiddle() {
    currentCase = "long name";
    const std::string name = "a-rather-long-image-name-from-an-archive-of-disks-1987-side-b.td0";
    const auto image = Sample("td-compressed.td0", name);
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    Drop(form.Handle(), {image});
    const std::wstring shown = StatusText(form);
    CHECK(Contains(shown, L"\u2026"));
    CHECK(shown.starts_with(L"   a-"));
    CHECK(shown.ends_with(L"b.td0"));
    RECT part{};
    SendMessageW(form.StatusBar1, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    CHECK(common::win32::TextSize(form.StatusBar1, shown).cx <= part.right - part.left);
    CHECK(HintText(form.StatusHint, form.StatusBar1) == Wide(name));
}

void ReportTextAndBulkUpdates() {
    currentCase = "report text";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    form.ClearReport();
    const std::string lines[] = {"\xD0\x94\xD0\xB8\xD1\x81\xD0\xBA", "\x84\xA8\xE1\xAA 866",
                                 std::string("a\rb\0c", 5), ""};
    for (const auto& line : lines) form.AddLine(line);
    CHECK(Text(form.Memo1) == L"Диск\r\nДиск 866\r\na\u240Db\u2400c\r\n");
    form.SaveReport(File("bytes.log"));
    CHECK(ReadBytes(File("bytes.log")) ==
          lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n\r\n");

    const std::wstring before = Text(form.Memo1);
    form.BeginUpdate();
    form.ClearReport();
    for (int i = 0; i < 10000; ++i) form.AddLine("line " + std::to_string(i));
    CHECK(Text(form.Memo1) == before);
    form.MoveCaret(0);
    form.EndUpdate();
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETLINECOUNT, 0, 0), 10000);
    CHECK(Text(form.Memo1).ends_with(L"line 9998\r\nline 9999"));
    CHECK_EQ(CaretStart(form.Memo1), 0u);
}

void KeyboardMovesSelectsAndCopies() {
    currentCase = "keyboard";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    SetFocus(form.Memo1);
    Keyboard keyboard(form.Handle());
    const auto key = [&](WPARAM code, bool control, bool shift) {
        keyboard.Press(code, control, shift);
    };
    key(VK_END, true, false);
    CHECK(CaretAtEnd(form.Memo1));
    key(VK_HOME, true, false);
    CHECK_EQ(CaretStart(form.Memo1), 0u);
    key(VK_END, false, true);
    key('C', true, false);
    CHECK(Clipboard(form.Handle()) == L"Sectorscope");
    // Down twice with Shift: the lines between, with CR LF, the caret kept in its column.
    key(VK_DOWN, false, true);
    key(VK_DOWN, false, true);
    key(VK_INSERT, true, false);
    CHECK(Clipboard(form.Handle()) == Shown(sectorscope::helptext).substr(0, 11 + 2 + 68 + 2));
    key(VK_LEFT, true, false); // a word back, from the start of an empty line
    CHECK_EQ(CaretStart(form.Memo1), 11u + 2 + 68);
    key('A', true, false);
    key('C', true, false);
    CHECK(Clipboard(form.Handle()) == Shown(sectorscope::helptext));
    key(VK_TAB, false, false);
    CHECK(GetFocus() != form.Memo1);
    key(0, false, false);
    CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
}

// A long report: the mouse places the caret and selects, pages and the wheel move the view,
// and a horizontal bar comes only with a line wider than the view.
void MouseAndScrollingInALongReport() {
    currentCase = "mouse and scrolling";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    SetForegroundWindow(form.Handle());
    form.BeginUpdate();
    form.ClearReport();
    for (int i = 0; i < 100000; ++i) form.AddLine("line " + std::to_string(100000 + i));
    form.EndUpdate();
    Pump(form.Handle());
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETLINECOUNT, 0, 0), 100000);
    const int lineHeight = common::win32::TextSize(form.Memo1, L"").cy;
    const int cell = common::win32::TextSize(form.Memo1, L"0").cx;
    const auto press = [&](int column, int row, WPARAM keys) {
        SendMessageW(form.Memo1, WM_LBUTTONDOWN, MK_LBUTTON | keys,
                     MAKELPARAM(column * cell + cell / 2, row * lineHeight + 1));
    };
    const auto release = [&](int column, int row) {
        SendMessageW(form.Memo1, WM_LBUTTONUP, 0,
                     MAKELPARAM(column * cell + cell / 2, row * lineHeight + 1));
    };
    constexpr DWORD line = 11 + 2; // "line 1nnnnn" and its break

    press(3, 2, 0);
    release(3, 2);
    CHECK(GetFocus() == form.Memo1);
    CHECK_EQ(CaretStart(form.Memo1), 2 * line + 3);
    press(5, 4, MK_SHIFT);
    release(5, 4);
    SendMessageW(form.Memo1, WM_COPY, 0, 0);
    CHECK(Clipboard(form.Handle()) == L"e 100002\r\nline 100003\r\nline ");
    // A drag selects from where the button went down to where it comes up.
    press(0, 1, 0);
    SendMessageW(form.Memo1, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 * cell + cell / 2, 1));
    release(2, 0);
    CHECK_EQ(CaretStart(form.Memo1), 2u);
    CHECK_EQ(SelectionEnd(form.Memo1), line);
    // A double click selects the word under the pointer.
    SendMessageW(form.Memo1, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(7 * cell + cell / 2, 1));
    release(7, 0);
    CHECK_EQ(CaretStart(form.Memo1), 5u);
    CHECK_EQ(SelectionEnd(form.Memo1), 11u);

    // Page Down moves the caret and the view by the same page; Ctrl+End goes to the last line.
    RECT client{};
    GetClientRect(form.Memo1, &client);
    const int rows = client.bottom / lineHeight;
    Keyboard keyboard(form.Handle());
    keyboard.Press(VK_HOME, true, false);
    keyboard.Press(VK_NEXT, false, false);
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), rows);
    CHECK_EQ(CaretStart(form.Memo1), static_cast<DWORD>(rows) * line);
    keyboard.Press(VK_END, true, false);
    CHECK(CaretAtEnd(form.Memo1));
    CHECK(EndInView(form.Memo1));
    SendMessageW(form.Memo1, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    CHECK(!EndInView(form.Memo1));
    CHECK(CaretAtEnd(form.Memo1));
    SendMessageW(form.Memo1, WM_VSCROLL, SB_TOP, 0);
    CHECK_EQ(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    CHECK(!(GetWindowLongPtrW(form.Memo1, GWL_STYLE) & WS_HSCROLL));
    form.AddLine(std::string(500, 'x'));
    CHECK(GetWindowLongPtrW(form.Memo1, GWL_STYLE) & WS_HSCROLL);
    // The caret at the long line's end takes the view along sideways, and back at its start.
    SetFocus(form.Memo1);
    keyboard.Press(VK_END, true, false);
    CHECK(CaretAtEnd(form.Memo1));
    CHECK(GetScrollPos(form.Memo1, SB_HORZ) > 400);
    keyboard.Press(VK_HOME, false, false);
    CHECK_EQ(GetScrollPos(form.Memo1, SB_HORZ), 0);
    form.ClearReport();
    CHECK(!(GetWindowLongPtrW(form.Memo1, GWL_STYLE) & WS_HSCROLL));
    CHECK(Text(form.Memo1).empty());
}

std::optional<DWORD> KeptMapShown() {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue,
                     RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void KeepMapShown(std::optional<DWORD> value) {
    if (!value) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue);
        return;
    }
    RegSetKeyValueW(HKEY_CURRENT_USER, TFormMain::SettingsKey, TFormMain::MapShownValue, REG_DWORD,
                    &*value, sizeof *value);
}

std::wstring HexR(std::uint8_t r) {
    wchar_t text[8];
    swprintf(text, 8, L"%02X", r);
    return text;
}

bool ShowsMap(const TFormMain& form) {
    return SendMessageW(form.MapShown, BM_GETCHECK, 0, 0) == BST_CHECKED &&
           HasVisibleStyle(form.MapView);
}

void ClickMapShown(const TFormMain& form) {
    SendMessageW(form.MapShown, BM_CLICK, 0, 0);
    Pump(form.Handle());
}

// The sector whose own report line this is, found apart from the model's index.
std::optional<std::size_t> SectorOfLine(const sectorscope::DiskModel& disk, std::size_t line) {
    const auto& sectors = disk.Sectors();
    for (std::size_t s = 0; s < sectors.size(); ++s)
        if (sectors[s].Line == line) return s;
    return std::nullopt;
}

// For an image of each format whose sectors carry every state: a click on each sector selects
// its report line (a Teledisk record without data: its track's) and brings it into sight, the
// pointer over it tells its id, and the caret walking the report frames each line's sector.
void MapAndReportLeadToEachOther() {
    for (const auto& image : sectorscope::testing::StateImages()) {
        currentCase = image.FileName.c_str();
        imagebuilder::WriteFile(File(image.FileName), image.Bytes);
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        ShowWindow(form.Handle(), SW_SHOW);
        SetForegroundWindow(form.Handle());
        if (!ShowsMap(form)) ClickMapShown(form);
        // Low enough that the report scrolls.
        SetWindowPos(form.Handle(), nullptr, 0, 0, 1000, 300, SWP_NOMOVE | SWP_NOZORDER);
        {
            // A cut image ends in an error box.
            BoxCloser closer;
            Drop(form.Handle(), {File(image.FileName)});
        }
        const auto& map = form.Map();
        CHECK(map.HasMap());
        const auto& disk = map.Disk();
        const auto& view = form.ReportView().Model();
        const auto fit = map.Fit();
        CHECK(fit.Scale > 0.2);
        for (std::size_t s = 0; s < disk.Sectors().size(); ++s) {
            const auto& sector = disk.Sectors()[s];
            const auto cell = fit.ToPane(map.Layout().SectorCells[s]);
            const LPARAM at = MAKELPARAM(cell.X + cell.Width / 2, cell.Y + cell.Height / 2);
            SendMessageW(form.MapView, WM_MOUSEMOVE, 0, at);
            const std::wstring tip = HintText(map.Tip(), form.MapView);
            CHECK(Contains(tip, L"R-#" + HexR(sector.R)));
            // A tooltip breaks lines at CR LF; a line break shown as text would be a box.
            CHECK(Contains(tip, L"\r\nC-#"));
            CHECK(!Contains(tip, L"\x240A"));
            SendMessageW(form.MapView, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(form.MapView, WM_LBUTTONUP, 0, at);
            Pump(form.Handle());
            const std::size_t line = view.Caret().Line;
            const std::u16string_view text = view.Line(line);
            const std::wstring shown(text.begin(), text.end());
            if (sector.Line != sectorscope::NoLine) {
                CHECK_EQ(line, sector.Line);
                CHECK(Contains(shown, Wide(image.SectorIdLabel) + HexR(sector.R)));
            } else {
                CHECK(Contains(shown, Wide(image.TrackLineLabel)));
            }
            CHECK(view.Selection().first == (common::TextPlace{line, 0}));
            CHECK(view.Selection().second == (common::TextPlace{line, text.size()}));
            const auto first =
                static_cast<std::size_t>(SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0));
            RECT client{};
            GetClientRect(form.Memo1, &client);
            const auto rows = static_cast<std::size_t>(client.bottom /
                                                       common::win32::TextSize(form.Memo1, L"").cy);
            CHECK(first <= line && line < first + rows);
            // In the middle of the view, its track's header above it, where the report
            // reaches that far.
            if (line >= rows / 2 && line + rows - rows / 2 <= view.LineCount())
                CHECK_EQ(line - first, rows / 2);
            CHECK(map.Highlighted() == s);
            CHECK(GetFocus() == form.Memo1);
        }
        Keyboard keyboard(form.Handle());
        keyboard.Press(VK_HOME, true, false);
        CHECK(map.Highlighted() == SectorOfLine(disk, 0));
        for (std::size_t line = 1; line < view.LineCount(); ++line) {
            keyboard.Press(VK_DOWN, false, false);
            CHECK(map.Highlighted() == SectorOfLine(disk, line));
        }
        // A caret placed from outside, as the selection messages place it.
        const std::size_t middle = disk.Sectors()[disk.Sectors().size() / 2].Line;
        const auto offset = view.Offset({middle, 1});
        SendMessageW(form.Memo1, EM_SETSEL, static_cast<WPARAM>(offset),
                     static_cast<LPARAM>(offset));
        CHECK(map.Highlighted() == SectorOfLine(disk, middle));
    }
    KeepMapShown(0);
}

// At the window's own size with the map shown, the legend's names fit their rooms: none runs
// into a swatch or another name, or past the pane.
void LegendNamesKeepApart() {
    currentCase = "legend names";
    const auto image = Sample("fdi-sample.fdi", "legend.fdi");
    KeepMapShown(1);
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({image});
        ShowWindow(form.Handle(), SW_SHOW);
        UpdateWindow(form.MapView);
        Pump(form.Handle());
        const auto& map = form.Map();
        const auto& names = map.LegendNames();
        const auto& swatches = map.Layout().LegendSwatches;
        CHECK_EQ(names.size(), swatches.size());
        RECT pane{};
        GetClientRect(form.MapView, &pane);
        const auto fit = map.Fit();
        const auto overlap = [](const RECT& a, const RECT& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        for (std::size_t k = 0; k < names.size(); ++k) {
            CHECK(names[k].right > names[k].left);
            CHECK(names[k].right <= pane.right);
            for (std::size_t j = 0; j < swatches.size(); ++j) {
                const auto cell = fit.ToPane(swatches[j]);
                const RECT swatch{cell.X, cell.Y, cell.X + cell.Width, cell.Y + cell.Height};
                CHECK(!overlap(names[k], swatch));
                if (j != k && j < names.size()) CHECK(!overlap(names[k], names[j]));
            }
        }
    }
    KeepMapShown(0);
}

// The map is the last analysis's: the command line's file, then each new drop brings its own, an
// ignored drop keeps it, and the help text (no sector lines) takes it away.
void MapFollowsTheDrops() {
    currentCase = "map follows the drops";
    const auto fdi = Sample("fdi-sample.fdi", "map.fdi");
    const auto td0 = Sample("td-compressed.td0", "map.td0");
    {
        TFormMain started(sectorscope::helptext);
        started.FormCreate({td0});
        CHECK(started.Map().HasMap());
        CHECK(started.Map().Disk().ImageName() == td0);
    }
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    CHECK(!form.Map().HasMap());
    Drop(form.Handle(), {fdi});
    CHECK(form.Map().HasMap());
    CHECK(form.Map().Disk().ImageName() == fdi);
    // The caret ends the report, on no sector.
    CHECK(!form.Map().Highlighted());
    Drop(form.Handle(), {td0});
    CHECK(form.Map().Disk().ImageName() == td0);
    CHECK_EQ(form.Map().Layout().SectorCells.size(), form.Map().Disk().Sectors().size());
    imagebuilder::WriteFile(File("tiny.fdi"), imagebuilder::Bytes(33, 'F'));
    Drop(form.Handle(), {File("tiny.fdi")});
    CHECK(form.Map().Disk().ImageName() == td0);
    CHECK(form.Map().HasMap());
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(sectorscope::win32::IdLabel2, STN_CLICKED),
                 reinterpret_cast<LPARAM>(form.Label2));
    CHECK(!form.Map().HasMap());
}

// The check box hides the map and gives its room back; the next window starts as the last was
// left.
void MapShownIsKeptBetweenRuns() {
    currentCase = "map shown kept between runs";
    const auto clientWidth = [](const TFormMain& form) {
        RECT client{};
        GetClientRect(form.Handle(), &client);
        return static_cast<int>(client.right);
    };
    const auto memoWidth = [](const TFormMain& form) {
        RECT memo{};
        GetWindowRect(form.Memo1, &memo);
        return static_cast<int>(memo.right - memo.left);
    };
    int hiddenWidth = 0, hiddenMemo = 0;
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        ShowWindow(form.Handle(), SW_SHOW);
        CHECK(!ShowsMap(form));
        CHECK_EQ(clientWidth(form), 580);
        ClickMapShown(form);
        CHECK(ShowsMap(form));
        const int shownMemo = memoWidth(form);
        ClickMapShown(form);
        CHECK(!ShowsMap(form));
        hiddenWidth = clientWidth(form);
        hiddenMemo = memoWidth(form);
        // Hidden, the window is as it always was: the report spans it.
        CHECK_EQ(hiddenWidth, 580);
        CHECK_EQ(hiddenMemo, 580 - 2 * 6);
        CHECK(std::abs(shownMemo - hiddenMemo) < 40);
    }
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        CHECK(!ShowsMap(form));
        CHECK_EQ(clientWidth(form), hiddenWidth);
        CHECK_EQ(memoWidth(form), hiddenMemo);
        ShowWindow(form.Handle(), SW_SHOW);
        ClickMapShown(form);
        CHECK(ShowsMap(form));
        CHECK(clientWidth(form) > hiddenWidth + 400);
        const RECT memo = ChildRect(form.Memo1), pane = ChildRect(form.MapView);
        CHECK(pane.left > memo.right);
        CHECK(pane.right <= clientWidth(form));
        CHECK_EQ(pane.top, memo.top);
        CHECK_EQ(pane.bottom, memo.bottom);
        // The pane follows the window's size.
        SetWindowPos(form.Handle(), nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
        const RECT small = ChildRect(form.MapView);
        SetWindowPos(form.Handle(), nullptr, 0, 0, 950, 700, SWP_NOMOVE | SWP_NOZORDER);
        RECT client{};
        GetClientRect(form.Handle(), &client);
        const RECT grown = ChildRect(form.MapView);
        CHECK_EQ(grown.right, client.right - 6);
        CHECK(grown.bottom - grown.top >= small.bottom - small.top + 300);
        CHECK(grown.right - grown.left >= small.right - small.left + 100);
    }
    {
        TFormMain form(sectorscope::helptext);
        form.FormCreate({});
        CHECK(ShowsMap(form));
        ShowWindow(form.Handle(), SW_SHOW);
        ClickMapShown(form);
    }
}

// Offered after a complete analysis only: the dialog's choice is written, the status says what
// was lost, a box lists it, and the report stays.
void SaveAsWritesTheChosenFormat() {
    currentCase = "save as";
    const std::string image = File("save.td0");
    imagebuilder::WriteFile(image, imagebuilder::FindGenerator("td0")->build(imagebuilder::Params(
                                       {{"cylinders", "2"}, {"comment", "Games"}})));
    const auto unknown = Sample("korvet-sample.img", "save.bin");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    CHECK(!IsWindowEnabled(form.Button1));
    Drop(form.Handle(), {image});
    CHECK(IsWindowEnabled(form.Button1));
    const std::wstring report = Text(form.Memo1);
    std::string proposed;
    std::size_t chosen = 0;
    form.SaveDialog = [&](const std::string& name, std::size_t& filter) {
        proposed = name;
        filter = chosen;
        return File("copy");
    };
    {
        BoxCloser boxes;
        SendMessageW(form.Handle(), WM_COMMAND,
                     MAKEWPARAM(sectorscope::win32::IdButton1, BN_CLICKED),
                     reinterpret_cast<LPARAM>(form.Button1));
        CHECK(proposed == File("save.dsk"));
        CHECK(common::FileExists(File("copy.dsk")));
        CHECK(HintText(form.StatusHint, form.StatusBar1) ==
              L"Saved as EDSK: copy.dsk - 1 kind lost");
        CHECK_EQ(boxes.Seen().count, 1);
        CHECK(Contains(boxes.Seen().text, L"comment dropped (EDSK has no place for 5 bytes)"));
    }
    CHECK(Text(form.Memo1) == report);
    chosen = 1;
    {
        BoxCloser boxes;
        form.Button1Click();
        CHECK(common::FileExists(File("copy.fdi")));
        CHECK(HintText(form.StatusHint, form.StatusBar1) ==
              L"Saved as FDI: copy.fdi - nothing lost");
        CHECK_EQ(boxes.Seen().count, 0);
    }
    Drop(form.Handle(), {unknown});
    CHECK(!IsWindowEnabled(form.Button1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sectorscope_window_test FOLDER\n");
        return 64;
    }
    folder = argv[1];
    common::win32::InitControls();
    // The window as it always was, whatever this user chose; the choice is put back at the end.
    const auto savedMapShown = KeptMapShown();
    KeepMapShown(0);
    StartsAsDescribed();
    DropHandlesTheFirstNameAndEndsInView();
    CyrillicNamesEndToEnd();
    HelpClickRestoresTheHelpText();
    OptionsBeforeTheFile();
    ErrorBoxesAreCentredOverTheWindow();
    MinimumSizeKeepsTheLabelsApart();
    HorizontalBarOnlyWhenALineIsWider();
    LongNameIsElidedInTheMiddle();
    ReportTextAndBulkUpdates();
    KeyboardMovesSelectsAndCopies();
    MouseAndScrollingInALongReport();
    MapAndReportLeadToEachOther();
    LegendNamesKeepApart();
    MapFollowsTheDrops();
    MapShownIsKeptBetweenRuns();
    SaveAsWritesTheChosenFormat();
    KeepMapShown(savedMapShown);
    return Finish();
}
