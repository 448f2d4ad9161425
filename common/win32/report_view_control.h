// The report view of a Win32 window: a window class of its own that draws only the lines in
// sight, so that a report of any length shows at once (an edit control lays out all its text).
// Read-only; the keyboard, the mouse and its menu move the caret, select and copy. It also answers
// the edit messages that read a view (WM_GETTEXT, EM_GETSEL, EM_SETSEL, EM_GETLINECOUNT,
// EM_GETFIRSTVISIBLELINE, WM_COPY), so that programs looking at it from outside see it as before.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/report_feed.h"
#include "common/report_view_model.h"
#include "shell_kit.h"

namespace common::win32 {

class ReportViewControl : public common::ReportView, public ObjectWindow {
  public:
    ReportViewControl() = default;
    ~ReportViewControl() override;

    HWND Create(HWND parent, int id);
    HWND Handle() const { return window_; }
    const ReportViewModel& Model() const { return model_; }

    void ShowAll(const ReportBuffer& report) override;
    void Append(const ReportBuffer& report, std::size_t first) override;
    void PlaceCaret(std::int64_t index) override;
    // Selects the line and brings it to the middle of the view.
    void SelectLine(std::size_t line);

    // Called with the caret's line whenever the caret reaches another line, by any means.
    std::function<void(std::size_t)> CaretLineChanged;

  private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetFont(HFONT font);
    void Paint();
    void PaintLine(HDC dc, std::size_t index, int y, int width);
    void KeyDown(WPARAM code);
    // The place between characters nearest to a point, or the character under it.
    TextPlace PlaceAt(int x, int y, bool nearestEdge) const;
    void MouseAt(int x, int y, bool extend);
    void ContextMenu(POINT at);
    void Copy() const;

    // Full rows and columns the client area shows.
    std::size_t Rows() const;
    std::size_t Columns() const;
    void UpdateScrollBars();
    void ScrollTo(std::size_t top, std::size_t left);
    void Scroll(int bar, WORD request);
    // The caret brought into sight and the selection drawn anew.
    void CaretChanged();
    // After the view has scrolled to the caret: the system caret, the drawing, the line told.
    void CaretShown();
    void PlaceSystemCaret();
    void TellCaretLine();

    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    int cellWidth_ = 8;
    int margin_ = 2; // left of the text
    ReportViewModel model_;
    std::size_t top_ = 0;  // the first line shown
    std::size_t left_ = 0; // the first column shown
    bool updatingBars_ = false;
    int wheelRest_ = 0;
    bool selecting_ = false; // the mouse button went down in the view and is held
    // Each character one cell wide: the font is fixed-pitch, and a stray glyph from another
    // font never shifts the caret off its character.
    std::vector<INT> advances_;
};

} // namespace common::win32
