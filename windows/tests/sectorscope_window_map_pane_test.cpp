// The analyser's real Win32 window in this process (under Wine in CI): the disk map pane beside the
// report.
#include "windows/tests/sectorscope_window_test.h"

namespace windowtest {
namespace {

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

} // namespace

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
            CHECK(map.MarkedSector() == s);
            CHECK(GetFocus() == form.Memo1);
        }
        Keyboard keyboard(form.Handle());
        keyboard.Press(VK_HOME, true, false);
        CHECK(map.MarkedSector() == SectorOfLine(disk, 0));
        for (std::size_t line = 1; line < view.LineCount(); ++line) {
            keyboard.Press(VK_DOWN, false, false);
            CHECK(map.MarkedSector() == SectorOfLine(disk, line));
        }
        // A caret placed from outside, as the selection messages place it.
        const std::size_t middle = disk.Sectors()[disk.Sectors().size() / 2].Line;
        const auto offset = view.Offset({middle, 1});
        SendMessageW(form.Memo1, EM_SETSEL, static_cast<WPARAM>(offset),
                     static_cast<LPARAM>(offset));
        CHECK(map.MarkedSector() == SectorOfLine(disk, middle));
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
    CHECK(!form.Map().MarkedSector());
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

} // namespace windowtest
