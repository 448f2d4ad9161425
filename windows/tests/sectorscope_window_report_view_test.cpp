// The analyser's real Win32 window in this process (under Wine in CI): the report view: its text
// and bulk updates, the horizontal bar, the keyboard, the mouse and scrolling.
#include "windows/tests/sectorscope_window_test.h"

namespace windowtest {
namespace {

bool HorizontalBarShown(HWND edit) {
    return (GetWindowLongPtrW(edit, GWL_STYLE) & WS_HSCROLL) != 0;
}

} // namespace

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

} // namespace windowtest
