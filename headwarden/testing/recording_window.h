// Doubles for the header reader's tests: a window that records what the logic
// asks of it, and a companion whose presence and answers are set by the test.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/report_text.h"
#include "common/testing/recorded_report.h"
#include "headwarden/header_reader.h"
#include "headwarden/window_ops.h"

namespace headwarden::testing {

// Keeps what the header reader asks of its window in public fields, and plays the companion with
// answers that a test sets beforehand. Report lines go to a private RecordedReport and are read
// back through Lines(), while clears, messages, errors and saved logs are gathered beside it.
// Switches, the file name and the caret hold just the latest value, so a test sees the final state
// and not the calls that led to it.
class RecordingWindow : public WindowOps {
  public:
    bool logWanted = false;
    bool buttonEnabled = false;
    bool buttonVisible = false;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
    std::vector<std::string> savedReports;
    int clears = 0;
    std::string fileName;
    enum class Caret { Untouched, Start, End } caret = Caret::Untouched;

    // Lines as the report holds them, one per piece between CR LF pairs.
    const std::vector<std::string>& Lines() const { return report_.Lines(); }

    void ClearReport() override {
        report_.Clear();
        ++clears;
    }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void TakeBackLines(std::size_t count) override { report_.TakeBack(count); }
    // The lines held at this moment go to disk, so an announcement must be added before the call
    // to be in the file. The name is noted after SaveLines returns; a save that throws leaves
    // savedReports as it was.
    void SaveReport(const std::string& fileName, const std::string& input) override {
        common::SaveLines(fileName, report_.Lines(), {input});
        savedReports.push_back(fileName);
    }
    bool IsLogWanted() const override { return logWanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
    void SetCopyButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void SetCopyButtonVisible(bool visible) override { buttonVisible = visible; }
    void ShowFileName(std::string_view name) override { fileName = name; }
    void MoveCaretToStart() override { caret = Caret::Start; }
    void MoveCaretToEnd() override { caret = Caret::End; }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void ShowError(std::string_view text) override { errors.emplace_back(text); }

  private:
    common::testing::RecordedReport report_;
};

class FakeCompanion : public Companion {
  public:
    bool mainWindow = false;
    bool fields = false;
    TransferOutcome outcome = TransferOutcome::CompanionNotFound;
    std::vector<DiskParams> transferred;

    bool MainWindowFound() override { return mainWindow; }
    bool FieldsFound() override { return fields; }
    // The parameters are recorded whatever the outcome, so a test can count attempts that end in
    // Failed or CompanionNotFound too.
    TransferOutcome Transfer(const DiskParams& params) override {
        transferred.push_back(params);
        return outcome;
    }
};

} // namespace headwarden::testing
