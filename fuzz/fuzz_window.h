// The window of the sectorscope fuzz targets: the report kept as the console keeps
// it, and only what the targets check. The tests' recording window keeps each line as
// a string of its own and every progress step, which under the fuzzer's
// instrumentation cost more than most analyses.
#pragma once

#include <stdexcept>
#include <string>

#include "common/report_text.h"
#include "sectorscope/window_ops.h"

namespace fuzzing {

class Window : public sectorscope::WindowOps {
  public:
    bool dumpWanted = false;
    bool logWanted = false;
    int updateDepth = 0;

    const common::ReportBuffer& Report() const { return report_; }
    // The last line, empty when there is none.
    std::string_view LastLine() const {
        return report_.Count() ? report_.Line(report_.Count() - 1) : std::string_view();
    }

    void ClearReport() override { report_.Clear(); }
    void AddLine(std::string_view text) override { report_.Add(text); }
    void TakeBackLines(std::size_t count) override { report_.RemoveLast(count); }
    void BeginUpdate() override { ++updateDepth; }
    void EndUpdate() override {
        if (updateDepth == 0) throw std::logic_error("EndUpdate without BeginUpdate");
        --updateDepth;
    }
    void SetStatusText(std::string_view) override {}
    void SetStatusHint(std::string_view) override {}
    void RedrawStatusBar() override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void SetProgressMin(std::int32_t) override {}
    void SetProgressMax(std::int32_t) override {}
    void SetProgressPosition(std::int32_t) override {}
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view) override {}
    void SaveReport(const std::string& fileName) override { common::SaveLines(fileName, report_); }
    bool IsDumpWanted() const override { return dumpWanted; }
    bool IsLogWanted() const override { return logWanted; }
    void SetDumpWanted(bool wanted) override { dumpWanted = wanted; }
    void SetLogWanted(bool wanted) override { logWanted = wanted; }
    void MoveCaret(std::int64_t) override {}

  private:
    common::ReportBuffer report_;
};

} // namespace fuzzing
