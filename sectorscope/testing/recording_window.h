// A window double that records what the logic asks of its window.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/report_text.h"
#include "sectorscope/window_ops.h"

namespace sectorscope::testing {

class RecordingWindow : public WindowOps {
  public:
    bool dumpWanted = false;
    bool logWanted = false;

    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::string> savedReports;
    std::string statusText;
    std::string statusHint;
    int statusRedraws = 0;
    bool progressVisible = false;
    std::int32_t progressMin = 0;
    std::int32_t progressMax = 100;
    std::int32_t progressPosition = 0;
    std::vector<std::int32_t> progressPositions;
    int updateDepth = 0;
    int maxUpdateDepth = 0;
    int clears = 0;
    std::int64_t caret = -1;

    // Lines as the report holds them, one per piece between CR LF pairs.
    const std::vector<std::string>& Lines() const { return lines_; }

    void ClearReport() override {
        lines_.clear();
        latestAdd_ = 0;
        ++clears;
    }
    void AddLine(std::string_view text) override {
        const auto pieces = common::SplitCrLf(text);
        lines_.insert(lines_.end(), pieces.begin(), pieces.end());
        latestAdd_ = pieces.size();
    }
    // Only lines of the latest AddLine can be taken back: a console has printed the others.
    void TakeBackLines(std::size_t count) override {
        if (count > latestAdd_) throw std::logic_error("taking back lines of an earlier AddLine");
        lines_.resize(lines_.size() - count);
        latestAdd_ -= count;
    }
    void BeginUpdate() override {
        ++updateDepth;
        if (updateDepth > maxUpdateDepth) maxUpdateDepth = updateDepth;
    }
    void EndUpdate() override {
        if (updateDepth == 0) throw std::logic_error("EndUpdate without BeginUpdate");
        --updateDepth;
    }
    void SetStatusText(std::string_view text) override { statusText = text; }
    void SetStatusHint(std::string_view text) override { statusHint = text; }
    void RedrawStatusBar() override { ++statusRedraws; }
    void ShowProgress() override { progressVisible = true; }
    void HideProgress() override { progressVisible = false; }
    void SetProgressMin(std::int32_t value) override { progressMin = value; }
    void SetProgressMax(std::int32_t value) override { progressMax = value; }
    void SetProgressPosition(std::int32_t value) override {
        progressPosition = value;
        progressPositions.push_back(value);
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void ShowError(std::string_view text) override { errors.emplace_back(text); }
    void SaveReport(const std::string& fileName) override {
        common::SaveLines(fileName, lines_);
        savedReports.push_back(fileName);
    }
    bool IsDumpWanted() const override { return dumpWanted; }
    bool IsLogWanted() const override { return logWanted; }
    void SetDumpWanted(bool wanted) override { dumpWanted = wanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
    void MoveCaret(std::int64_t characterIndex) override { caret = characterIndex; }

  private:
    std::vector<std::string> lines_;
    std::size_t latestAdd_ = 0;
};

} // namespace sectorscope::testing
