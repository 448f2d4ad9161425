// The analyser's real Win32 window in this process (under Wine in CI): how the window starts, the
// help text, the command line's file and options, and the window's own size and labels.
#include "windows/tests/sectorscope_window_test.h"

namespace windowtest {

// The window is built without arguments and never shown, so each size and place below is read from
// a hidden window at its starting size.
void StartsAsDescribed() {
    currentCase = "starts as described";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    CHECK(Text(form.Memo1) == Shown(sectorscope::helptext));
    CHECK_EQ(CaretStart(form.Memo1), 0u);
    CHECK(!IsWindowVisible(form.Handle()));
    // The style bit is read here because IsWindowVisible also asks about the parents: with the
    // main window hidden it would be false for the progress bar whatever its own state.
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
    // GetMonitorInfoW fails unless cbSize is filled in first, and rcWork would then stay all
    // zeros.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    CHECK(CentredOver(window, monitor.rcWork));

    const RECT label1 = ChildRect(form.Label1), label2 = ChildRect(form.Label2);
    CHECK_EQ(label1.top, 6);
    // Half of the 580 pixel client width is 290; the one pixel of slack allows for halving an odd
    // sum in whole numbers.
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
    // SB_GETPARTS gives the right edge of each part, not its width: the first part ends at 150 and
    // the second, 50 wide, at 200.
    int parts[2] = {};
    SendMessageW(form.StatusBar1, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    CHECK_EQ(parts[0], 150);
    CHECK_EQ(parts[1], 200);
    // These places are counted from the status bar's own corner: the bar starts at 380 - 30 = 350
    // in the window, yet the expected top is 5. A height of 20 then leaves 5 pixels above and
    // below, and the left edge lies 5 past the first part's end at 150.
    const RECT progress = ChildRect(form.ProgressBar1);
    CHECK_EQ(progress.left, 155);
    CHECK_EQ(progress.top, 5);
    CHECK_EQ(progress.right, 580 - 24);
    CHECK_EQ(progress.bottom - progress.top, 20);
}

// An image is analysed first, so that the click has a report, a status text, a hint and a progress
// bar to take away. The dump option comes through the click unchanged.
void HelpClickRestoresTheHelpText() {
    currentCase = "help click";
    const auto image = Sample("cpc-extended.dsk", "help.dsk");
    TFormMain form(sectorscope::helptext);
    form.FormCreate({image, "-d"});
    // Without this check the hidden bar expected after the click could be one that had never
    // appeared.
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
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the report begins with the image's name.
    CHECK(Text(form.Memo1).rfind(L"Analyze file: " + Wide(image), 0) == 0);
    // Both files take the image's name with a new extension: first.fdi gives first.log and
    // first.xdi.
    CHECK(common::FileExists(File("first.log")));
    CHECK(common::FileExists(File("first.xdi")));
    CHECK(form.Map().HasMap());
}

void MinimumSizeKeepsTheLabelsApart() {
    currentCase = "minimum size";
    TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    MINMAXINFO limits{};
    // The window is asked for its own minimum, so the test follows the fonts in use instead of
    // fixed numbers.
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
    // The boxes that save, the boxes that show the panes and Save as... stay apart and in sight.
    const HWND controls[] = {form.CheckBox2, form.CheckBox1, form.MapShown, form.FilesShown,
                             form.Button1};
    // Starting j at i + 1 compares each pair once, ten pairs for the five controls.
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        CHECK(ChildRect(controls[i]).right <= client.right);
        for (std::size_t j = i + 1; j < std::size(controls); ++j)
            CHECK(Apart(controls[i], controls[j]));
    }
    // One pixel narrower and the labels would meet.
    SetWindowPos(form.Handle(), nullptr, 0, 0, limits.ptMinTrackSize.x - 1, limits.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(form.Handle(), &client);
    const RECT label1 = ChildRect(form.Label1), label2 = ChildRect(form.Label2);
    // This bounds the gap from above, at 2 * 6 + 1 = 13 pixels: a minimum width well beyond what
    // the labels need would fail here.
    CHECK(label2.left - label1.right <= 2 * 6 + 1);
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
    // The leading spaces belong to the status text, so they count in the width measured below.
    // Both ends of the name have to survive, which keeps the extension readable.
    CHECK(shown.starts_with(L"   a-"));
    CHECK(shown.ends_with(L"b.td0"));
    RECT part{};
    SendMessageW(form.StatusBar1, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    CHECK(common::win32::TextSize(form.StatusBar1, shown).cx <= part.right - part.left);
    // The hint carries the whole name, but without the folder that the dropped path had.
    CHECK(HintText(form.StatusHint, form.StatusBar1) == Wide(name));
}

} // namespace windowtest
