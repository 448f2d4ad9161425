#include "report_edit.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "common/view_text.h"

namespace common::win32 {

namespace {

std::wstring Joined(const ReportBuffer& report, std::size_t first) {
    const std::u16string text = JoinedViewText(report, first, u"\r\n");
    return std::wstring(text.begin(), text.end());
}

// The edit keeps its horizontal bar even when every line fits (only disabled): it is shown
// only while the widest line, as the edit's own scroll range gives it, is wider than the view.
void FitHorizontalBar(HWND edit) {
    if ((GetWindowLongPtrW(edit, GWL_STYLE) & ES_AUTOHSCROLL) == 0) return; // wrapped
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    if (!GetScrollInfo(edit, SB_HORZ, &info)) return;
    const bool needed = info.nPage > 0 && info.nMax - info.nMin + 1 > static_cast<int>(info.nPage);
    const bool shown = (GetWindowLongPtrW(edit, GWL_STYLE) & WS_HSCROLL) != 0;
    if (needed != shown) ShowScrollBar(edit, SB_HORZ, needed);
}

// Tab leaves the report for the next control, as in a dialog; the rest stays with the edit.
LRESULT CALLBACK ReportKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    if (message == WM_SIZE) {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        FitHorizontalBar(edit);
        return result;
    }
    if (message == WM_GETDLGCODE) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) return 0;
        return (DefSubclassProc(edit, message, wParam, lParam) &
                ~(DLGC_WANTALLKEYS | DLGC_HASSETSEL)) |
               DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

HWND ReportEdit::Create(HWND parent, int id, bool wrap) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                  ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (!wrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    // No limit to what the program puts in; the user types nothing.
    SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(edit_, ReportKeys, 1, 0);
    return edit_;
}

void ReportEdit::ShowAll(const ReportBuffer& report) {
    SetWindowTextW(edit_, Joined(report, 0).c_str());
    FitHorizontalBar(edit_);
}

void ReportEdit::Append(const ReportBuffer& report, std::size_t first) {
    std::wstring added = Joined(report, first);
    if (first > 0) added.insert(0, L"\r\n");
    const LRESULT end = GetWindowTextLengthW(edit_);
    SendMessageW(edit_, EM_SETSEL, end, end);
    SendMessageW(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    FitHorizontalBar(edit_);
}

void ReportEdit::PlaceCaret(std::int64_t index) {
    const std::int64_t end = GetWindowTextLengthW(edit_);
    const auto at = static_cast<WPARAM>(std::clamp<std::int64_t>(index, 0, end));
    SendMessageW(edit_, EM_SETSEL, at, at);
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
}

} // namespace common::win32
