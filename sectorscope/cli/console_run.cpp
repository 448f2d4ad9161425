#include "console_run.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "console_window.h"
#include "folder_walk.h"
#include "result_lines.h"
#include "sectorscope/dispatch.h"

namespace sectorscope::cli {

namespace {

DropResult Handle(ConsoleWindow& window, const FileToHandle& file) {
    window.BeginDrop(file.Name);
    if (!file.FolderError.empty()) {
        window.Diagnose("error: ", file.FolderError);
        window.EndDrop(false);
        return {DropOutcome::Failed, file.FolderError};
    }
    DropResult result = FormDropFiles(window, {file.Name});
    if (result.Outcome == DropOutcome::Ignored) window.Diagnose("ignored: ", result.Detail);
    window.EndDrop(result.Outcome != DropOutcome::Ignored);
    return result;
}

} // namespace

int Run(const RunOptions& options, const std::vector<std::string>& names, std::ostream& out,
        std::ostream& err) {
    const auto files = FilesToHandle(names, options.Recursive);
    auto progress = common::ProgressLine::ForTerminal(out, err);
    common::StreamedReport report(options.Shown == Output::Reports ? &out : nullptr,
                                  files.size() > 1, &progress);
    ConsoleWindow window(report, err, &progress, Program, options.Dump, options.Log);
    window.SetMapWanted(options.Map);
    std::optional<SummaryTable> table;
    if (options.Shown == Output::Summary) {
        table.emplace(out);
        table->Heading();
    }
    int status = common::ExitOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress.Show(i, files.size(), files[i].Name);
        const DropResult result = Handle(window, files[i]);
        status = common::WorseExit(status, ExitStatusOf(result));
        progress.BeforeOutput();
        if (table) table->Row(files[i].Name, result);
        if (options.Shown == Output::Json)
            common::PrintJsonLine(out, JsonOf(files[i].Name, result));
        out.flush();
    }
    progress.Finish();
    if (table) table->Totals();
    return status;
}

} // namespace sectorscope::cli
