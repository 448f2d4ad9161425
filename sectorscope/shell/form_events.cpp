#include "form_events.h"

#include "common/file_layer.h"
#include "common/options.h"

namespace sectorscope {

FormEvents::FormEvents(WindowOps& window, std::string helpText, std::span<const FormatRow> formats)
    : window_(window), helpText_(std::move(helpText)), formats_(formats) {}

DropResult FormEvents::FormCreate(const std::vector<std::string>& arguments) {
    Label2Click();
    if (arguments.empty()) return {};
    // Options first: they govern the analysis of the file.
    if (common::HasOption(arguments, 'l', "log")) window_.SetLogWanted(true);
    if (common::HasOption(arguments, 'd', "dump")) window_.SetDumpWanted(true);
    DropResult result;
    if (const auto file = common::FileArgument(arguments); file && common::FileExists(*file))
        result = HandleDrop({*file});
    window_.MoveCaret(ReportEnd);
    return result;
}

void FormEvents::Label2Click() {
    window_.SetStatusText("");
    window_.SetStatusHint("");
    window_.HideProgress();
    window_.ClearReport();
    window_.AddLine(helpText_);
    window_.MoveCaret(0);
}

DropResult FormEvents::HandleDrop(const std::vector<std::string>& FileNames) {
    auto result = FormDropFiles(window_, FileNames, formats_);
    if (result.Outcome != DropOutcome::Ignored) window_.MoveCaret(ReportEnd);
    return result;
}

} // namespace sectorscope
