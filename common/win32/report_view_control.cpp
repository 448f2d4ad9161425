#include "report_view_control.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "shell_kit.h"

namespace common::win32 {

namespace {

constexpr wchar_t ClassName[] = L"ReportViewControl";
constexpr UINT_PTR SelectTimer = 1;
// While a drag selects past the edge, the view follows this often.
constexpr UINT SelectTimerMilliseconds = 50;

bool Down(int key) {
    return GetKeyState(key) < 0;
}

int Signed(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

} // namespace

// The window outlives this object in both programs (their main window destroys it later): it
// is let go, so that its last messages find no object.
ReportViewControl::~ReportViewControl() {
    if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

HWND ReportViewControl::Create(HWND parent, int id) {
    CreateChild(parent, id, ClassName, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL,
                CS_DBLCLKS, IDC_IBEAM);
    SetFont(static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT)));
    return window_;
}

void ReportViewControl::ShowAll(const ReportBuffer& report) {
    model_.Clear();
    model_.Append(report, 0);
    top_ = left_ = 0;
    UpdateScrollBars();
    CaretChanged();
}

void ReportViewControl::Append(const ReportBuffer& report, std::size_t first) {
    model_.Append(report, first);
    UpdateScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
}

// Placed from outside (a report's end, the help's start), the caret's line comes into sight
// with the lines from their first column: a long last line must not scroll the report sideways.
void ReportViewControl::PlaceCaret(std::int64_t index) {
    model_.SetCaret(model_.PlaceAt(index), false);
    if (window_ == nullptr) return;
    ScrollTo(FirstInSight(top_, Rows(), model_.Caret().Line), 0);
    CaretShown();
}

// The line in the middle of the view, with what stands above it (its track's header).
void ReportViewControl::SelectLine(std::size_t line) {
    model_.SelectLine(line);
    if (window_ == nullptr) return;
    line = model_.Caret().Line;
    const std::size_t half = Rows() / 2;
    ScrollTo(line > half ? line - half : 0, 0);
    CaretShown();
}

LRESULT ReportViewControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting covers all
    case WM_SIZE:
        UpdateScrollBars();
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(wParam));
        if (LOWORD(lParam)) InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFOCUS:
        CreateCaret(window_, nullptr, std::max(1, GetSystemMetrics(SM_CXBORDER)), lineHeight_);
        PlaceSystemCaret();
        ShowCaret(window_);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_GETDLGCODE:
        // Tab leaves the report for the next control, as in a dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        KeyDown(wParam);
        return 0;
    case WM_CHAR:
        return 0; // read-only
    case WM_LBUTTONDOWN:
        SetFocus(window_);
        SetCapture(window_);
        selecting_ = true;
        SetTimer(window_, SelectTimer, SelectTimerMilliseconds, nullptr);
        MouseAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        model_.SelectWord(PlaceAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false));
        CaretChanged();
        return 0;
    case WM_MOUSEMOVE:
        if (selecting_) MouseAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
        return 0;
    case WM_TIMER:
        // Held past the edge: the selection goes on while the mouse rests.
        if (wParam == SelectTimer && selecting_) {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(window_, &at);
            RECT client{};
            GetClientRect(window_, &client);
            if (!PtInRect(&client, at)) MouseAt(at.x, at.y, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (selecting_) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        selecting_ = false;
        KillTimer(window_, SelectTimer);
        return 0;
    case WM_MOUSEWHEEL: {
        UINT perNotch = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        if (perNotch == WHEEL_PAGESCROLL) perNotch = static_cast<UINT>(Rows());
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int lines = wheelRest_ * static_cast<int>(perNotch) / WHEEL_DELTA;
        if (lines != 0) {
            wheelRest_ -= lines * WHEEL_DELTA / static_cast<int>(std::max(perNotch, 1u));
            const auto top = static_cast<std::ptrdiff_t>(top_) - lines;
            ScrollTo(static_cast<std::size_t>(std::max<std::ptrdiff_t>(top, 0)), left_);
        }
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // From the keyboard: at the caret.
        if (at.x == -1 && at.y == -1) {
            at = {};
            GetCaretPos(&at);
            ClientToScreen(window_, &at);
        }
        ContextMenu(at);
        return 0;
    }
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_COPY:
        Copy();
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(model_.TextLength());
    case WM_GETTEXT: {
        if (wParam == 0) return 0;
        const std::u16string text = model_.Text();
        const std::size_t copied = std::min<std::size_t>(text.size(), wParam - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::memcpy(out, text.data(), copied * sizeof(wchar_t));
        out[copied] = L'\0';
        return static_cast<LRESULT>(copied);
    }
    case EM_GETSEL: {
        const auto [start, end] = model_.Selection();
        const auto from = static_cast<DWORD>(model_.Offset(start));
        const auto to = static_cast<DWORD>(model_.Offset(end));
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = to;
        return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
        const auto start = static_cast<std::int64_t>(static_cast<int>(wParam));
        const auto end = static_cast<std::int64_t>(static_cast<int>(lParam));
        // -1 as the start keeps the caret and drops the selection; as the end, the text's end.
        if (start < 0) {
            model_.SetCaret(model_.Caret(), false);
        } else {
            model_.SetCaret(model_.PlaceAt(start), false);
            model_.SetCaret(model_.PlaceAt(end < 0 ? INT64_MAX : end), true);
        }
        PlaceSystemCaret();
        InvalidateRect(window_, nullptr, FALSE);
        TellCaretLine();
        return 0;
    }
    case EM_SCROLLCARET:
        CaretChanged();
        return 0;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(model_.LineCount());
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(top_);
    case EM_GETRECT: {
        // The text's room: the client area right of the margin.
        auto* room = reinterpret_cast<RECT*>(lParam);
        GetClientRect(window_, room);
        room->left = margin_;
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void ReportViewControl::SetFont(HFONT font) {
    font_ = font;
    HDC dc = GetDC(window_);
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE cell{};
    GetTextExtentPoint32W(dc, L"0", 1, &cell);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    lineHeight_ = std::max<int>(1, metrics.tmHeight);
    cellWidth_ = std::max<int>(1, cell.cx);
    // Text off the border, as in an edit control.
    margin_ = std::max(2, cellWidth_ / 4);
    advances_.assign(advances_.size(), cellWidth_);
    if (GetFocus() == window_) {
        DestroyCaret();
        CreateCaret(window_, nullptr, std::max(1, GetSystemMetrics(SM_CXBORDER)), lineHeight_);
        ShowCaret(window_);
    }
    UpdateScrollBars();
    CaretChanged();
}

std::size_t ReportViewControl::Rows() const {
    RECT client{};
    GetClientRect(window_, &client);
    return static_cast<std::size_t>(std::max<LONG>(1, client.bottom / lineHeight_));
}

std::size_t ReportViewControl::Columns() const {
    RECT client{};
    GetClientRect(window_, &client);
    return static_cast<std::size_t>(std::max<LONG>(1, (client.right - margin_) / cellWidth_));
}

// The vertical bar stays, so that the view's width never changes with the report; the
// horizontal one shows only while a line is wider than the view. Showing it makes the view
// lower, hence the second round.
void ReportViewControl::UpdateScrollBars() {
    if (updatingBars_ || window_ == nullptr) return;
    updatingBars_ = true;
    for (int round = 0; round < 2; ++round) {
        const std::size_t rows = Rows(), columns = Columns();
        const std::size_t lines = model_.LineCount(), longest = model_.LongestLine();
        top_ = std::min(top_, lines > rows ? lines - rows : 0);
        left_ = std::min(left_, longest > columns ? longest - columns : 0);
        SCROLLINFO vertical{};
        vertical.cbSize = sizeof vertical;
        vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        vertical.nMax = Signed(lines - 1);
        vertical.nPage = static_cast<UINT>(std::min<std::size_t>(rows, INT_MAX));
        vertical.nPos = Signed(top_);
        SetScrollInfo(window_, SB_VERT, &vertical, TRUE);
        SCROLLINFO horizontal{};
        horizontal.cbSize = sizeof horizontal;
        horizontal.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        horizontal.nMax = Signed(longest > 0 ? longest - 1 : 0);
        horizontal.nPage = static_cast<UINT>(std::min<std::size_t>(columns, INT_MAX));
        horizontal.nPos = Signed(left_);
        SetScrollInfo(window_, SB_HORZ, &horizontal, TRUE);
    }
    updatingBars_ = false;
}

void ReportViewControl::ScrollTo(std::size_t top, std::size_t left) {
    const std::size_t rows = Rows(), columns = Columns();
    const std::size_t lines = model_.LineCount(), longest = model_.LongestLine();
    // The caret may stand just past the longest line.
    top = std::min(top, lines > rows ? lines - rows : 0);
    left = std::min(left, longest + 1 > columns ? longest + 1 - columns : 0);
    if (top == top_ && left == left_) return;
    top_ = top;
    left_ = left;
    SCROLLINFO position{};
    position.cbSize = sizeof position;
    position.fMask = SIF_POS;
    position.nPos = Signed(top_);
    SetScrollInfo(window_, SB_VERT, &position, TRUE);
    position.nPos = Signed(left_);
    SetScrollInfo(window_, SB_HORZ, &position, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
    PlaceSystemCaret();
}

void ReportViewControl::Scroll(int bar, WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_, bar, &info);
    const auto page = static_cast<std::ptrdiff_t>(std::max<UINT>(info.nPage, 1));
    std::ptrdiff_t position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        --position;
        break;
    case SB_LINEDOWN:
        ++position;
        break;
    case SB_PAGEUP:
        position -= page;
        break;
    case SB_PAGEDOWN:
        position += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        return;
    }
    const auto at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(position, 0));
    if (bar == SB_VERT)
        ScrollTo(at, left_);
    else
        ScrollTo(top_, at);
}

void ReportViewControl::CaretChanged() {
    if (window_ == nullptr) return;
    const TextPlace caret = model_.Caret();
    ScrollTo(FirstInSight(top_, Rows(), caret.Line), FirstInSight(left_, Columns(), caret.Column));
    CaretShown();
}

void ReportViewControl::CaretShown() {
    PlaceSystemCaret();
    InvalidateRect(window_, nullptr, FALSE);
    TellCaretLine();
}

void ReportViewControl::TellCaretLine() {
    const auto line = model_.CaretLineToTell();
    if (line && CaretLineChanged) CaretLineChanged(*line);
}

// Off the view when the caret is scrolled away: there the system clips it.
void ReportViewControl::PlaceSystemCaret() {
    if (GetFocus() != window_) return;
    const TextPlace caret = model_.Caret();
    const auto column = static_cast<std::ptrdiff_t>(caret.Column) - Signed(left_);
    const auto row = static_cast<std::ptrdiff_t>(caret.Line) - Signed(top_);
    SetCaretPos(margin_ + static_cast<int>(column * cellWidth_),
                static_cast<int>(row * lineHeight_));
}

void ReportViewControl::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    const HGDIOBJ old = SelectObject(dc, font_);
    const int firstRow = paint.rcPaint.top / lineHeight_;
    for (int row = firstRow; row * lineHeight_ < paint.rcPaint.bottom; ++row) {
        const std::size_t line = top_ + static_cast<std::size_t>(row);
        const int y = row * lineHeight_;
        if (line < model_.LineCount()) {
            PaintLine(dc, line, y, client.right);
        } else {
            const RECT rest{0, y, client.right, paint.rcPaint.bottom};
            FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
            break;
        }
    }
    SelectObject(dc, old);
    EndPaint(window_, &paint);
}

void ReportViewControl::PaintLine(HDC dc, std::size_t index, int y, int width) {
    const auto [from, count] = model_.ShownPart(index, left_, Columns());
    if (advances_.size() < count) advances_.resize(count, cellWidth_);
    const auto* text = reinterpret_cast<const wchar_t*>(model_.Line(index).data() + from);
    const int x = margin_ + (Signed(from) - Signed(left_)) * cellWidth_;
    const RECT margin{0, y, margin_, y + lineHeight_};
    FillRect(dc, &margin, GetSysColorBrush(COLOR_WINDOW));
    const RECT row{margin_, y, width, y + lineHeight_};
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &row, text, static_cast<UINT>(count),
                advances_.data());
    const auto [first, last] = model_.SelectedColumns(index);
    if (first == last) return;
    const RECT selected{std::max(margin_, margin_ + (Signed(first) - Signed(left_)) * cellWidth_),
                        y, std::min(width, margin_ + (Signed(last) - Signed(left_)) * cellWidth_),
                        y + lineHeight_};
    if (selected.left >= selected.right) return;
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &selected, text, static_cast<UINT>(count),
                advances_.data());
}

void ReportViewControl::KeyDown(WPARAM code) {
    static constexpr std::pair<WPARAM, ViewKey> Keys[] = {
        {VK_LEFT, ViewKey::Left}, {VK_RIGHT, ViewKey::Right},  {VK_UP, ViewKey::Up},
        {VK_DOWN, ViewKey::Down}, {VK_PRIOR, ViewKey::PageUp}, {VK_NEXT, ViewKey::PageDown},
        {VK_HOME, ViewKey::Home}, {VK_END, ViewKey::End},      {VK_INSERT, ViewKey::Insert},
        {'A', ViewKey::A},        {'C', ViewKey::C},
    };
    const auto key = std::find_if(std::begin(Keys), std::end(Keys),
                                  [&](const auto& entry) { return entry.first == code; });
    if (key == std::end(Keys)) return;
    std::size_t top = top_;
    switch (model_.PressKey(key->second, Down(VK_CONTROL), Down(VK_SHIFT), Rows(), top)) {
    case KeyOutcome::NotMine:
    case KeyOutcome::Nothing:
        return;
    case KeyOutcome::CopyAsked:
        Copy();
        return;
    case KeyOutcome::CaretMoved:
        if (top != top_) ScrollTo(top, left_);
        CaretChanged();
        return;
    }
}

TextPlace ReportViewControl::PlaceAt(int x, int y, bool nearestEdge) const {
    return PlaceAtPoint({top_, left_, lineHeight_, cellWidth_, margin_, 0}, x, y, nearestEdge);
}

void ReportViewControl::MouseAt(int x, int y, bool extend) {
    model_.SetCaret(PlaceAt(x, y, true), extend);
    CaretChanged();
}

// What the edit control's menu offered a read-only report, in the interface's language as the
// system's own menu was, from the program's translations.
void ReportViewControl::ContextMenu(POINT at) {
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : model_.MenuEntries()) {
        if (entry.SeparatorBefore) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const bool copy = entry.Command == ViewCommand::Copy;
        const std::wstring text =
            TranslatedText("ReportViewControl", copy ? "&Copy" : "Select &All") +
            (copy ? L"\tCtrl+C" : L"\tCtrl+A");
        // Items are numbered from 1: 0 is the menu closed unchosen.
        AppendMenuW(menu, MF_STRING | (entry.Enabled ? 0 : MF_GRAYED),
                    static_cast<UINT_PTR>(entry.Command) + 1, text.c_str());
    }
    const auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen == 0) return;
    if (static_cast<ViewCommand>(chosen - 1) == ViewCommand::Copy) {
        Copy();
    } else {
        model_.SelectAll();
        CaretChanged();
    }
}

void ReportViewControl::Copy() const {
    if (!model_.HasSelection()) return;
    const std::u16string text = model_.SelectedText();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr) return;
    auto* out = static_cast<wchar_t*>(GlobalLock(memory));
    std::memcpy(out, text.data(), text.size() * sizeof(wchar_t));
    out[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(window_)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    CloseClipboard();
}

} // namespace common::win32
