// The report as the tests' window doubles keep it: one line per piece between
// CR LF pairs. Only lines of the latest AddLine can be taken back, as a console
// that streams has printed the others.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.h"

namespace common::testing {

class RecordedReport {
  public:
    const std::vector<std::string>& Lines() const { return lines_; }

    void Clear() {
        lines_.clear();
        latestAdd_ = 0;
    }
    void Add(std::string_view text) {
        const auto pieces = SplitCrLf(text);
        lines_.insert(lines_.end(), pieces.begin(), pieces.end());
        latestAdd_ = pieces.size();
    }
    void TakeBack(std::size_t count) {
        if (count > latestAdd_) throw std::logic_error("taking back lines of an earlier AddLine");
        lines_.resize(lines_.size() - count);
        latestAdd_ -= count;
    }

  private:
    std::vector<std::string> lines_;
    std::size_t latestAdd_ = 0;
};

} // namespace common::testing
