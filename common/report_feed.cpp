#include "report_feed.h"

namespace common {

void ReportFeed::Clear() {
    report_.Clear();
    stale_ = true;
    SyncWhenFree();
}

void ReportFeed::Add(std::string_view text) {
    report_.Add(text);
    SyncWhenFree();
}

void ReportFeed::TakeBack(std::size_t count) {
    report_.RemoveLast(count);
    if (shownLines_ > report_.Count()) stale_ = true;
    SyncWhenFree();
}

void ReportFeed::BeginUpdate() {
    ++depth_;
}

void ReportFeed::EndUpdate() {
    if (depth_ == 0) return;
    --depth_;
    SyncWhenFree();
}

void ReportFeed::MoveCaret(std::int64_t index) {
    pendingCaret_ = index;
    SyncWhenFree();
}

void ReportFeed::SyncWhenFree() {
    if (depth_ == 0) Sync();
}

void ReportFeed::Sync() {
    if (stale_) {
        view_.ShowAll(report_);
        stale_ = false;
    } else if (shownLines_ < report_.Count()) {
        view_.Append(report_, shownLines_);
    }
    shownLines_ = report_.Count();
    if (pendingCaret_ >= 0) {
        const auto caret = pendingCaret_;
        pendingCaret_ = -1;
        view_.PlaceCaret(caret);
    }
}

ReportFeed::Operation::~Operation() {
    feed_.depth_ = depth_;
    feed_.SyncWhenFree();
}

} // namespace common
