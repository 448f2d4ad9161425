// How a window's report view follows the report, the same in every window: lines reach the
// view at once while nothing is held; during a bulk update, or while a whole operation runs,
// the view is left alone and takes all new lines in one edit at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report_text.h"

namespace common {

// The text view itself, as each window toolkit provides it.
class ReportView {
  public:
    virtual ~ReportView() = default;
    // Shows the whole report anew.
    virtual void ShowAll(const ReportBuffer& report) = 0;
    // The view holds lines [0, first); lines [first, Count()) are appended.
    virtual void Append(const ReportBuffer& report, std::size_t first) = 0;
    // 0 is the start; any index past the text is its end. Brings the caret into view.
    virtual void PlaceCaret(std::int64_t index) = 0;
};

class ReportFeed {
  public:
    explicit ReportFeed(ReportView& view) : view_(view) {}
    ReportFeed(const ReportFeed&) = delete;
    ReportFeed& operator=(const ReportFeed&) = delete;

    const ReportBuffer& Report() const { return report_; }

    void Clear();
    void Add(std::string_view text);
    // Removes the last `count` lines; a view that held them is shown anew (rare: a log
    // announcement whose save failed).
    void TakeBack(std::size_t count);
    void BeginUpdate();
    // An unmatched end changes nothing.
    void EndUpdate();
    // Waits until the view holds the whole report.
    void MoveCaret(std::int64_t index);
    // Brings the view up to date now, held or not: a message box is about to show it.
    void Sync();

    // Holds the view for a whole operation and ends any update that the operation left open.
    class Operation {
      public:
        explicit Operation(ReportFeed& feed) : feed_(feed), depth_(feed.depth_) { ++feed.depth_; }
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

      private:
        ReportFeed& feed_;
        int depth_;
    };

  private:
    void SyncWhenFree();

    ReportView& view_;
    ReportBuffer report_;
    int depth_ = 0;
    std::size_t shownLines_ = 0;
    bool stale_ = false; // the view holds something else than the report's first lines
    std::int64_t pendingCaret_ = -1;
};

} // namespace common
