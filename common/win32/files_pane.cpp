/*
 * Shows the files of an image in a self-drawn, sortable list, with a head text, a status line and
 * two save buttons. FileListControl turns window messages into calls on its list_, which keeps
 * order, selection and scroll position; Act then redraws and reports through Acted. FilesPane
 * listens there, reads the selection from files_, updates status and buttons, and passes saving on
 * together with the dialogs made by SystemDialogs. Volume, catalogue and image name change
 * together, in Show, ShowNote and Clear. The controls must exist before the pane is filled or
 * placed, so Create comes first.
 */
#include "files_pane.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "common/file_layer.h"
#include "common/files/file_saving.h"

namespace common::win32 {

namespace {

using files::ListAction;
using files::ListColumn;
using files::ListColumns;
using files::ListKey;

constexpr wchar_t ClassName[] = L"FileListControl";
// Room left and right of a cell's text, at 96 DPI.
constexpr int Padding = 6;
// The damaged and incomplete verdicts stand out in the map's colour for errors.
constexpr COLORREF TroubleColour = RGB(0xD5, 0x5E, 0x00);

// Scroll bars count in int: a larger value stops at INT_MAX instead of turning negative.
int Signed(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

SIZE Extent(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// The text is cut with an ellipsis where the cell ends. DT_NOPREFIX keeps an "&" in a file name
// from becoming an underline.
void Cell(HDC dc, const std::wstring& text, RECT rect, bool right) {
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                  (right ? DT_RIGHT : DT_LEFT));
}

std::wstring WindowTitle(HWND window) {
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)), L'\0');
    // The count passed includes the terminator, which lands on the string's own closing null.
    GetWindowTextW(window, title.data(), static_cast<int>(title.size() + 1));
    return title;
}

// The system's dialogs, owned by the main window.
files::SaveDialogs SystemDialogs(HWND owner) {
    files::SaveDialogs dialogs;
    dialogs.ChooseFile = [owner](const std::string& suggested) {
        std::wstring name = ShownText(suggested);
        // The dialog writes the chosen path over the suggestion in the same buffer, so it needs
        // room well beyond the suggested name: at least 4 * 260 = 1040 units.
        name.resize(std::max<std::size_t>(name.size(), MAX_PATH * 4), L'\0');
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = owner;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        // OFN_NOCHANGEDIR puts the current folder back after browsing; otherwise relative image
        // paths would point elsewhere from then on.
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        if (!GetSaveFileNameW(&dialog)) return std::string();
        // Taken up to the first null, which leaves out the unused rest of the buffer.
        return Utf8(name.c_str());
    };
    dialogs.ChooseFolder = [owner] {
        std::string chosen;
        // The thread may have COM running already. In the same mode this succeeds and has to be
        // balanced below; in another mode it fails, the dialog is still tried, and CoUninitialize
        // must not be called.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IFileOpenDialog* dialog = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&dialog)))) {
            FILEOPENDIALOGOPTIONS options = 0;
            dialog->GetOptions(&options);
            dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
            IShellItem* item = nullptr;
            // Show fails when the user cancels, so `chosen` stays empty, as it does when any other
            // step here fails.
            if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
                wchar_t* path = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                    chosen = Utf8(path);
                    // The path string was allocated by the shell and belongs to the caller, as
                    // does the reference to the item.
                    CoTaskMemFree(path);
                }
                item->Release();
            }
            dialog->Release();
        }
        if (SUCCEEDED(com)) CoUninitialize();
        return chosen;
    };
    dialogs.Confirm = [owner](const std::string& question) {
        return CentredMessageBox(owner, ShownLines(question), WindowTitle(owner),
                                 MB_YESNO | MB_ICONWARNING) == IDYES;
    };
    dialogs.Tell = [owner](bool error, const std::string& text) {
        CentredMessageBox(owner, ShownLines(text), WindowTitle(owner),
                          MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    };
    return dialogs;
}

} // namespace

// The window outlives this object (the main window destroys it later): it is let go, so that
// its last messages find no object.
FileListControl::~FileListControl() {
    if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

HWND FileListControl::Create(HWND parent, int id) {
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK; without it a second click would
    // arrive as a plain press.
    CreateChild(parent, id, ClassName, WS_CHILD | WS_TABSTOP | WS_VSCROLL, CS_DBLCLKS, IDC_ARROW);
    tip_ = MakeHint(parent, window_);
    // A maximum width, even a generous one, is what lets a tooltip break its text into several
    // lines.
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 500);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
    // A stock font, so that the list can be measured before WM_SETFONT comes. The control never
    // deletes font_; a font set later stays its sender's.
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return window_;
}

// Measured afresh at each call, from the current font, client size and texts, so painting and hit
// tests agree without a cache to keep up to date. With a text height of 13 at 96 DPI the padding
// is 6, a row is 13 + 3 + 2 = 18 high and the header 13 + 6 = 19.
files::ListGeometry FileListControl::Geometry() const {
    RECT client{};
    GetClientRect(window_, &client);
    HDC dc = GetDC(window_);
    const HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int padding = MulDiv(Padding, GetDeviceCaps(dc, LOGPIXELSY), 96);
    files::ListGeometry geometry;
    geometry.RowHeight = metrics.tmHeight + padding / 2 + 2;
    geometry.HeaderHeight = metrics.tmHeight + padding;
    geometry.Width = client.right;
    geometry.Height = client.bottom;
    // Room for the sort mark beside every title, so that sorting never moves the columns.
    const int mark = Extent(dc, L" \u25BC").cx;
    std::array<int, ListColumns> wanted{};
    for (std::size_t c = 0; c < ListColumns; ++c)
        wanted[c] = Extent(dc, ShownText(list_.WidestText(static_cast<ListColumn>(c)))).cx +
                    2 * padding + mark;
    geometry.Edges = files::ColumnEdges(wanted, geometry.Width, Extent(dc, L"MMMMMM").cx);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return geometry;
}

// Brings the scroll bar in line with the list and asks for a repaint; needed after each change to
// rows, selection, position, size or font. Does nothing before Create.
void FileListControl::Refresh() {
    if (window_ == nullptr) return;
    // Comes first, as the page size set below is read back from the list.
    list_.SetRowsInSight(Geometry().Rows());
    const std::size_t count = list_.RowCount();
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // nMax is the last row, not the count, and Windows stops the thumb at nMax - nPage + 1: with
    // 100 rows and 20 in sight that is 99 - 20 + 1 = 80, which puts row 99 at the bottom.
    bar.nMax = Signed(count > 0 ? count - 1 : 0);
    bar.nPage = static_cast<UINT>(list_.RowsInSight());
    bar.nPos = Signed(list_.Top());
    SetScrollInfo(window_, SB_VERT, &bar, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
}

// The common end of keys, typing and clicks. The list is refreshed before the listener hears of
// it, so a listener that opens a dialog does not leave the old selection on the screen's next
// paint.
void FileListControl::Act(ListAction action) {
    if (action == ListAction::None) return;
    Refresh();
    if (Acted) Acted(action);
}

LRESULT FileListControl::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased: Paint covers the whole client area, and erasing first
        // would flicker.
        return 1;
    case WM_SIZE:
        Refresh();
        return 0;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        Refresh();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selected row looks different with and without the focus.
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: {
        // Enter saves here rather than pressing a dialog's default button; Tab moves on.
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool enter = key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN;
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_KEYDOWN: {
        std::optional<ListKey> key;
        switch (wParam) {
        case VK_UP:
            key = ListKey::Up;
            break;
        case VK_DOWN:
            key = ListKey::Down;
            break;
        case VK_PRIOR:
            key = ListKey::PageUp;
            break;
        case VK_NEXT:
            key = ListKey::PageDown;
            break;
        case VK_HOME:
            key = ListKey::Home;
            break;
        case VK_END:
            key = ListKey::End;
            break;
        case VK_RETURN:
            key = ListKey::Enter;
            break;
        default:
            break;
        }
        if (key) Act(list_.Key(*key));
        return 0;
    }
    case WM_CHAR:
        // Type-ahead; Enter came as a key already.
        if (wParam >= 0x20) Act(list_.Type(static_cast<char32_t>(wParam), GetMessageTime()));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(window_);
        // The signed macros matter: coordinates can be negative, which LOWORD would turn into
        // large positive numbers.
        Act(list_.Click(Geometry(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                        message == WM_LBUTTONDBLCLK));
        return 0;
    case WM_MOUSEMOVE:
        Hover(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEWHEEL: {
        UINT perNotch = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        // The setting "one screen at a time" is a marker with all bits set, not a count; as an int
        // it would be -1 and scroll backwards.
        if (perNotch == WHEEL_PAGESCROLL) perNotch = static_cast<UINT>(list_.RowsInSight());
        // Fine wheels and touchpads send parts of a notch, so the part that makes no whole row is
        // kept. At 3 rows a notch, a delta of 30 gives 30 * 3 / 120 = 0 rows; a second one makes
        // 60, which gives 1 row, uses up 40 and leaves 20.
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int rows = wheelRest_ * static_cast<int>(perNotch) / WHEEL_DELTA;
        if (rows != 0) {
            wheelRest_ -= rows * WHEEL_DELTA / static_cast<int>(std::max(perNotch, 1u));
            // A positive delta means rolling away from the user, towards the first row, hence the
            // minus.
            const auto top = static_cast<long long>(list_.Top()) - rows;
            if (list_.ScrollTo(static_cast<std::size_t>(std::max(top, 0LL)))) Refresh();
        }
        return 0;
    }
    case WM_VSCROLL:
        Scroll(LOWORD(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Works out the new top row from the bar's state as Refresh last set it, then leaves the list to
// accept it or not.
void FileListControl::Scroll(WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_, SB_VERT, &info);
    // At least one row, so that a page step moves even when no whole row fits.
    const auto page = static_cast<long long>(std::max<UINT>(info.nPage, 1));
    long long position = info.nPos;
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
        // Taken from the scroll info because the position in the message itself has just 16 bits.
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        // Other requests, such as the one that ends a drag, move nothing.
        return;
    }
    // Stopped at 0 while still signed: a page up of 20 from row 5 gives -15, which as size_t would
    // be a huge row number.
    if (list_.ScrollTo(static_cast<std::size_t>(std::max(position, 0LL)))) Refresh();
}

void FileListControl::Hover(int x, int y) {
    const std::size_t file = list_.FileAt(Geometry(), x, y);
    // Mouse moves come in streams; the hint is set again only when another file is under the
    // pointer. The file is remembered rather than the row, because sorting gives rows other files.
    if (file == hovered_) return;
    hovered_ = file;
    SetHint(tip_, window_,
            file == files::NoFile ? L"" : ShownLines(list_.Tip(list_.RowOfFile(file))));
}

void FileListControl::Paint() {
    PAINTSTRUCT paint{};
    HDC target = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    // Drawn aside and put on the screen at once: no row flickers while it is drawn.
    HDC dc = CreateCompatibleDC(target);
    // A bitmap needs a size above zero, and the client area can shrink to nothing. It is made from
    // the screen's DC: one made from the new memory DC would be monochrome.
    HBITMAP picture = CreateCompatibleBitmap(target, std::max<LONG>(client.right, 1),
                                             std::max<LONG>(client.bottom, 1));
    const HGDIOBJ oldPicture = SelectObject(dc, picture);
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    const files::ListGeometry geometry = Geometry();
    // Before the titles, so that the header covers whatever a row draws in its area.
    PaintRows(dc, geometry);

    const int padding = MulDiv(Padding, GetDeviceCaps(dc, LOGPIXELSY), 96);
    RECT titles{0, 0, geometry.Width, geometry.HeaderHeight};
    FillRect(dc, &titles, GetSysColorBrush(COLOR_BTNFACE));
    RECT line{0, geometry.HeaderHeight - 1, geometry.Width, geometry.HeaderHeight};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (std::size_t c = 0; c < ListColumns; ++c) {
        const auto column = static_cast<ListColumn>(c);
        if (c > 0) {
            RECT rule{geometry.Edges[c], 3, geometry.Edges[c] + 1, geometry.HeaderHeight - 4};
            FillRect(dc, &rule, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        std::wstring title = ShownText(list_.Title(column));
        if (list_.SortColumn() == column) title += list_.SortDescending() ? L" \u25BC" : L" \u25B2";
        Cell(dc, title,
             {geometry.Edges[c] + padding, 0, geometry.Edges[c + 1] - padding,
              geometry.HeaderHeight},
             files::FileList::RightAligned(column));
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldFont);
    // The bitmap must be out of the DC before it can be deleted, and the font must not stay
    // selected in a DC that goes away.
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
    EndPaint(window_, &paint);
}

void FileListControl::PaintRows(HDC dc, const files::ListGeometry& geometry) {
    // `last` is one past the final row to draw; an empty list gives an empty range.
    const auto [first, last] = list_.RowsToDraw(geometry);
    rowsPainted_ = last - first;
    const int padding = MulDiv(Padding, GetDeviceCaps(dc, LOGPIXELSY), 96);
    const bool focused = GetFocus() == window_;
    for (std::size_t row = first; row < last; ++row) {
        const int y = geometry.RowY(list_.Top(), row);
        const RECT area{0, y, geometry.Width, y + geometry.RowHeight};
        const bool selected = row == list_.SelectedRow();
        const auto& file = list_.Files().Files[list_.FileOfRow(row)];
        // Greyed for a deleted file; the selection colours below take precedence, so a selected
        // row stays readable on its background.
        COLORREF text = GetSysColor(file.Deleted ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
        if (selected) {
            FillRect(dc, &area, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            text = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        }
        for (std::size_t c = 0; c < ListColumns; ++c) {
            const auto column = static_cast<ListColumn>(c);
            // A deleted file's verdict is not marked as trouble. On the focus highlight the row's
            // own text colour is kept as well, since the trouble colour is chosen for a plain
            // background.
            const bool trouble = column == ListColumn::Verdict && !file.Deleted &&
                                 file.Judgement != files::Verdict::Intact;
            SetTextColor(dc, trouble && !(selected && focused) ? TroubleColour : text);
            Cell(dc, ShownText(list_.Cell(row, column)),
                 {geometry.Edges[c] + padding, y, geometry.Edges[c + 1] - padding,
                  y + geometry.RowHeight},
                 files::FileList::RightAligned(column));
        }
        if (selected && focused) DrawFocusRect(dc, &area);
    }
}

void FilesPane::Create(HWND parent, int firstId) {
    parent_ = parent;
    // SS_NOTIFY lets the static control take part in mouse handling; without it the pointer would
    // pass through to the parent and the head's hint would not show.
    Head = MakeControl(parent, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, firstId);
    ListView = list_.Create(parent, firstId + 1);
    Status = MakeControl(parent, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, firstId + 2);
    SaveFileButton =
        MakeControl(parent, L"BUTTON", L"Save file...", WS_TABSTOP | BS_PUSHBUTTON, firstId + 3);
    SaveAllButton = MakeControl(parent, L"BUTTON", L"Save all files...", WS_TABSTOP | BS_PUSHBUTTON,
                                firstId + 4);
    HeadTip = MakeHint(parent, Head);
    SendMessageW(HeadTip, TTM_SETMAXTIPWIDTH, 0, 500);
    dialogs_ = SystemDialogs(parent);
    // Captures this pane, so it must stay at its address for as long as the list can report. The
    // action says only what happened; which file it concerns is read from files_.
    list_.Acted = [this](ListAction action) {
        if (action == ListAction::Selected) Selected(true);
        if (action == ListAction::Save) SaveSelected();
    };
    // Last, because it writes to the controls made above.
    Clear();
}

void FilesPane::SetFont(HFONT font) {
    for (HWND control : {Head, ListView, Status, SaveFileButton, SaveAllButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

bool FilesPane::Visible() const {
    // Asks for the list's own style bit, unlike IsWindowVisible, which also says no while a parent
    // is hidden.
    return (GetWindowLongPtrW(ListView, GWL_STYLE) & WS_VISIBLE) != 0;
}

void FilesPane::SetVisible(bool visible) {
    for (HWND control : {Head, ListView, Status, SaveFileButton, SaveAllButton})
        ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

// Lays the pane out from both ends: head from the top, buttons and status from the bottom, and the
// list takes what remains. With height 400, a head of 26, text height 13 and sizes at 96 DPI, the
// buttons start at 400 - 23 = 377, the status at 377 - 4 - 26 = 347 and the list at 30, so the
// list is 347 - 4 - 30 = 313 high.
void FilesPane::Place(int x, int y, int width, int height, int dpi) {
    // Kept so that ShowHead can repeat the layout when the head gets more or fewer lines.
    place_ = {x, y, x + width, y + height};
    dpi_ = dpi;
    const int gap = Scaled(4, dpi);
    // The head as high as its lines wrap to at this width; the status two lines.
    std::wstring head(static_cast<std::size_t>(GetWindowTextLengthW(Head)), L'\0');
    GetWindowTextW(Head, head.data(), static_cast<int>(head.size() + 1));
    RECT text{0, 0, std::max(width, 1), 0};
    HDC dc = GetDC(Head);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Head, WM_GETFONT, 0, 0)));
    // DT_CALCRECT draws nothing and only sets the rectangle's bottom. An empty head is measured as
    // a space, so it still takes one line.
    DrawTextW(dc, head.empty() ? L" " : head.c_str(), -1, &text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(Head, dc);
    const int headHeight = text.bottom;
    const int statusHeight = 2 * metrics.tmHeight;
    const int buttonHeight = metrics.tmHeight + Scaled(10, dpi);
    const SIZE saveFile = TextSize(SaveFileButton);
    const SIZE saveAll = TextSize(SaveAllButton);
    const int fileWidth = saveFile.cx + Scaled(20, dpi);
    const int allWidth = saveAll.cx + Scaled(20, dpi);
    const int buttonsTop = y + height - buttonHeight;
    const int statusTop = buttonsTop - gap - statusHeight;
    const int listTop = y + headHeight + gap;
    ::common::win32::Place(Head, x, y, width, headHeight);
    ::common::win32::Place(ListView, x, listTop, width, std::max(statusTop - gap - listTop, 0));
    ::common::win32::Place(Status, x, statusTop, width, statusHeight);
    ::common::win32::Place(SaveAllButton, x + width - allWidth, buttonsTop, allWidth, buttonHeight);
    ::common::win32::Place(SaveFileButton, x + width - allWidth - gap - fileWidth, buttonsTop,
                           fileWidth, buttonHeight);
}

bool FilesPane::Command(WPARAM wParam) {
    // A click on the head also arrives with code 0, the value of BN_CLICKED; the ids below keep it
    // from counting as a button. False leaves the command to the caller.
    if (HIWORD(wParam) != BN_CLICKED) return false;
    const int id = LOWORD(wParam);
    if (id == GetDlgCtrlID(SaveFileButton)) {
        SaveSelected();
        return true;
    }
    if (id == GetDlgCtrlID(SaveAllButton)) {
        SaveAll();
        return true;
    }
    return false;
}

void FilesPane::Show(files::Volume volume, files::Catalogue catalogue, std::string imageFile) {
    volume_ = std::move(volume);
    imageFile_ = std::move(imageFile);
    // Gets the member, as the parameter has been moved from by now.
    files_.Show(volume_, std::move(catalogue));
    ShowHead();
}

void FilesPane::ShowNote(const std::string& note) {
    files_.ShowNote(note);
    // Emptied together with the name, so that no later save can combine an earlier image's data
    // with the new state.
    volume_ = {};
    imageFile_.clear();
    ShowHead();
}

void FilesPane::Clear() {
    files_.Clear();
    volume_ = {};
    imageFile_.clear();
    ShowHead();
}

// Brings all controls in line with files_ after its content changed. It also clears the status, so
// a status text has to be set after this call.
void FilesPane::ShowHead() {
    std::string head;
    for (const auto& line : files_.HeadLines()) head += (head.empty() ? "" : "\n") + line;
    if (head.empty()) head = "The files of an analysed image show here.";
    SetWindowTextW(Head, ShownLines(head).c_str());
    SetHint(HeadTip, Head, ShownLines(files_.HeadTip()));
    SetStatus("");
    list_.Refresh();
    EnableButtons();
    // The head's lines decide the list's height.
    if (place_.right > place_.left)
        Place(place_.left, place_.top, place_.right - place_.left, place_.bottom - place_.top,
              dpi_);
}

void FilesPane::SetStatus(const std::string& text) {
    SetWindowTextW(Status, ShownText(text).c_str());
}

void FilesPane::EnableButtons() {
    // Asked even with nothing selected, so Saveable has to take NoFile as well.
    EnableWindow(SaveFileButton, files_.Saveable(files_.SelectedFile()));
    const auto& files = files_.Files().Files;
    // A catalogue of nothing but folders leaves nothing to save.
    EnableWindow(SaveAllButton, std::any_of(files.begin(), files.end(),
                                            [](const auto& file) { return !file.Folder; }));
}

// `byUser` is passed on so that the listener can tell a choice in the list from one that followed
// a sector shown elsewhere, and need not answer the latter by moving that view again.
void FilesPane::Selected(bool byUser) {
    const std::size_t file = files_.SelectedFile();
    SetStatus(file == files::NoFile ? std::string() : files_.Summary(file));
    EnableButtons();
    if (SelectionChanged) SelectionChanged(file, byUser);
}

void FilesPane::ShowSector(std::uint32_t sector) {
    if (!files_.HasCatalogue()) return;
    const files::SectorRole role = files_.RoleOf(sector);
    // A sector that belongs to no file clears the selection.
    const std::size_t file = role.Use == files::SectorUse::File ? role.File : files::NoFile;
    const bool changed = files_.SelectFile(file);
    list_.Refresh();
    if (changed) Selected(false);
    // After Selected, which empties the status when no file is selected; the other way round the
    // sector's role would be wiped at once.
    if (file == files::NoFile) SetStatus(files_.RoleText(sector));
}

void FilesPane::SaveSelected() {
    // Checked here too, since Enter or a double click in the list gets here without passing the
    // disabled button.
    if (files_.Saveable(files_.SelectedFile()))
        files::SaveWithDialogs(volume_, files_.Files(), files_.SelectedFile(), imageFile_,
                               dialogs_);
}

void FilesPane::SaveAll() {
    if (files_.HasCatalogue())
        files::SaveAllWithDialogs(volume_, files_.Files(), imageFile_, dialogs_);
}

} // namespace common::win32
