#include "form_window.h"

namespace sectorscope {

FormWindow::FormWindow(common::ReportView& view, std::string helpText,
                       std::span<const FormatRow> formats)
    : feed_(view), events_(*this, std::move(helpText), formats) {}

DropResult FormWindow::FormCreate(const std::vector<std::string>& arguments) {
    common::ReportFeed::Operation operation(feed_);
    DropResult result = events_.FormCreate(arguments);
    KeepSavable(result, result.Disk.ImageName());
    return result;
}

void FormWindow::Label2Click() {
    events_.Label2Click();
}

DropResult FormWindow::ShowDrop(const std::vector<std::string>& FileNames) {
    common::ReportFeed::Operation operation(feed_);
    DropResult result = events_.HandleDrop(FileNames);
    KeepSavable(result, FileNames.empty() ? std::string() : FileNames.front());
    return result;
}

// An ignored drop leaves the report, and so what it can save, as they were.
void FormWindow::KeepSavable(const DropResult& result, const std::string& name) {
    if (result.Outcome == DropOutcome::Ignored) return;
    savable_ = convert::Savable(result) ? name : std::string();
}

convert::SaveAsOutcome FormWindow::SaveAs(convert::Target target, const std::string& targetName) {
    convert::SaveAsOutcome outcome = convert::SaveAs(savable_, target, targetName);
    SetStatusText(outcome.Status);
    SetStatusHint(outcome.Status);
    RedrawStatusBar();
    if (!outcome.Error.empty())
        ShowError(outcome.Error);
    else if (!outcome.Message.empty())
        ShowMessage(outcome.Message);
    return outcome;
}

void FormWindow::ClearReport() {
    feed_.Clear();
}

void FormWindow::AddLine(std::string_view text) {
    feed_.Add(text);
}

void FormWindow::TakeBackLines(std::size_t count) {
    feed_.TakeBack(count);
}

void FormWindow::BeginUpdate() {
    feed_.BeginUpdate();
}

void FormWindow::EndUpdate() {
    feed_.EndUpdate();
}

void FormWindow::SaveReport(const std::string& fileName) {
    common::SaveLines(fileName, Report());
}

void FormWindow::MoveCaret(std::int64_t characterIndex) {
    feed_.MoveCaret(characterIndex);
}

} // namespace sectorscope
