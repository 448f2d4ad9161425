// The part of the analyser's window that is the same in every window toolkit: the report as
// the view follows it, the saved log, and the event handlers. A window adds only its drawing:
// controls, status, progress and boxes.
#pragma once

#include <string>
#include <vector>

#include "common/report_feed.h"
#include "form_events.h"
#include "sectorscope/convert/save_as.h"
#include "sectorscope/window_ops.h"

namespace sectorscope {

class FormWindow : public WindowOps {
  public:
    // `view` is only stored here; `helpText` is in the window's language.
    FormWindow(common::ReportView& view, std::string helpText, std::span<const FormatRow> formats);

    // Runs before the window is first shown; `arguments` without the program's name.
    DropResult FormCreate(const std::vector<std::string>& arguments);
    void Label2Click();
    // Nothing is drawn while an operation runs: the view takes its lines in one go when the
    // operation returns, or before a message box shows them.
    DropResult ShowDrop(const std::vector<std::string>& FileNames);
    // The report as the core wrote it: the saved log comes from here, not from the view.
    const common::ReportBuffer& Report() const { return feed_.Report(); }

    // The image whose analysis the window shows, when it ran to its end: what "Save as..."
    // writes in another format. Empty otherwise.
    const std::string& SavableImage() const { return savable_; }
    // Writes it as `targetName`; the status bar says what was written and lost, a message
    // box lists the losses (or why nothing was written), an error box a file error.
    convert::SaveAsOutcome SaveAs(convert::Target target, const std::string& targetName);

    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void TakeBackLines(std::size_t count) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SaveReport(const std::string& fileName) override;
    void MoveCaret(std::int64_t characterIndex) override;

  protected:
    // Before a message box: the view shows the lines that led to it.
    void ShowReportNow() { feed_.Sync(); }

  private:
    void KeepSavable(const DropResult& result, const std::string& name);

    common::ReportFeed feed_;
    FormEvents events_;
    std::string savable_;
};

} // namespace sectorscope
