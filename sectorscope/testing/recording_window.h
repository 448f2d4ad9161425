// A window double that records what the logic asks of its window.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/report_text.h"
#include "common/testing/recorded_report.h"
#include "sectorscope/window_ops.h"

namespace sectorscope::testing {

// Tests set the wanted flags before running the logic and read the other fields afterwards.
// Nothing is drawn, but SaveReport does write a real file.
class RecordingWindow : public WindowOps {
  public:
    // The logic can change this and the log flag through their setters, so afterwards they hold
    // its last choice, not necessarily the test's.
    bool dumpWanted = false;
    bool logWanted = false;
    // Has no setter here, so it stays as the test set it.
    bool sectorDataWanted = false;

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
    // Keeps each position in call order, repeats included, while progressPosition holds just the
    // last. Neither is clamped to the minimum and maximum.
    std::vector<std::int32_t> progressPositions;
    int updateDepth = 0;
    // Survives the closing calls: two nested updates leave a depth of 0 and a maximum of 2.
    int maxUpdateDepth = 0;
    int clears = 0;
    // Stays at -1 until the caret is first moved.
    std::int64_t caret = -1;

    // Lines as the report holds them, one per piece between CR LF pairs.
    const std::vector<std::string>& Lines() const { return report_.Lines(); }

    void ClearReport() override {
        // Clears just the report lines; messages, errors and saved names stay.
        report_.Clear();
        ++clears;
    }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void TakeBackLines(std::size_t count) override { report_.TakeBack(count); }
    void BeginUpdate() override {
        ++updateDepth;
        if (updateDepth > maxUpdateDepth) maxUpdateDepth = updateDepth;
    }
    void EndUpdate() override {
        // An unmatched end fails at the call itself instead of driving the depth below zero. A
        // missing end does not throw, so a test must check that the depth is back at 0.
        if (updateDepth == 0) throw std::logic_error("EndUpdate without BeginUpdate");
        --updateDepth;
    }
    // Assignment copies the characters, so the caller's buffer need not outlive the call.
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
        // Saves the lines as they stand now. The name is recorded afterwards, so a save that
        // throws leaves no entry.
        common::SaveLines(fileName, report_.Lines());
        savedReports.push_back(fileName);
    }
    bool IsDumpWanted() const override { return dumpWanted; }
    bool IsLogWanted() const override { return logWanted; }
    void SetDumpWanted(bool wanted) override { dumpWanted = wanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
    bool IsSectorDataWanted() const override { return sectorDataWanted; }
    void MoveCaret(std::int64_t characterIndex) override { caret = characterIndex; }

  private:
    common::testing::RecordedReport report_;
};

} // namespace sectorscope::testing
