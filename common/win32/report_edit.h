// The report view of a Win32 window: a read-only multi-line edit control that follows the
// report (common/report_feed.h) and keeps the keyboard for moving, selecting and copying.
#pragma once

#include <windows.h>

#include "common/report_feed.h"

namespace common::win32 {

class ReportEdit : public common::ReportView {
  public:
    // `wrap`: long lines wrap at the edge instead of scrolling sideways.
    HWND Create(HWND parent, int id, bool wrap);
    HWND Handle() const { return edit_; }

    void ShowAll(const ReportBuffer& report) override;
    void Append(const ReportBuffer& report, std::size_t first) override;
    void PlaceCaret(std::int64_t index) override;

  private:
    HWND edit_ = nullptr;
};

} // namespace common::win32
