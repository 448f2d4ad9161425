/*
 * Joins the form's events to the report feed. User events go to events_, which receives the window
 * itself and so can write back through methods such as AddLine and TakeBackLines, and these pass
 * on to feed_.
 */
#include "form_window.h"

namespace sectorscope {

FormWindow::FormWindow(common::ReportView& view, std::string helpText, const Analyzers& analyzers)
    : feed_(view), events_(*this, std::move(helpText), analyzers) {}

DropResult FormWindow::FormCreate(const std::vector<std::string>& arguments) {
    // The named object lives until the return, so the whole event runs inside one Operation;
    // Label2Click opens none.
    common::ReportFeed::Operation operation(feed_);
    return events_.FormCreate(arguments);
}

void FormWindow::Label2Click() {
    events_.Label2Click();
}

DropResult FormWindow::FormDropFiles(const std::vector<std::string>& FileNames) {
    common::ReportFeed::Operation operation(feed_);
    return events_.FormDropFiles(FileNames);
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
