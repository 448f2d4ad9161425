#include "console_run.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/shown_name.h"
#include "console_window.h"
#include "folder_walk.h"
#include "result_lines.h"
#include "sectorscope/dispatch.h"

namespace sectorscope::cli {

namespace {

DropResult Handle(ConsoleWindow& window, const FileToHandle& file) {
    window.BeginDrop(file.Name);
    if (!file.FolderError.empty() || !file.Ignored.empty()) {
        const bool failed = !file.FolderError.empty();
        const std::string& why = failed ? file.FolderError : file.Ignored;
        window.Diagnose(failed ? "error: " : "ignored: ", why);
        window.EndDrop(false);
        return {failed ? DropOutcome::Failed : DropOutcome::Ignored, why};
    }
    DropResult result = FormDropFiles(window, {file.Name});
    if (result.Outcome == DropOutcome::Ignored) window.Diagnose("ignored: ", result.Detail);
    // The report keeps its words; where the log went wrong is told beside it.
    if (result.BrokenLog)
        window.Diagnose("", "line " + std::to_string(result.BrokenLog->Line) + ": expected " +
                                result.BrokenLog->Expected);
    window.EndDrop(result.Outcome != DropOutcome::Ignored);
    return result;
}

void TellEmptyWalks(const std::vector<EmptyWalk>& walks, std::ostream& err) {
    for (const auto& walk : walks) {
        err << Program << ": " << common::ShownName(walk.Folder) << ": no file to handle";
        if (walk.OutputsPassedOver > 0)
            err << " (" << walk.OutputsPassedOver << " of this tool's outputs passed over)";
        err << '\n';
    }
}

} // namespace

int Run(const RunOptions& options, const std::vector<std::string>& names, std::ostream& out,
        std::ostream& err) {
    const FilesFound found = FilesToHandle(names, options.Recursive);
    const auto& files = found.Files;
    TellEmptyWalks(found.EmptyWalks, err);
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
        progress.Show(i, files.size(), common::ShownName(files[i].Name));
        const DropResult result = Handle(window, files[i]);
        status = common::WorseExit(status, ExitStatusOf(result));
        progress.BeforeOutput();
        if (table) table->Row(files[i].Name, result);
        if (options.Shown == Output::Json)
            common::PrintJsonLine(out, JsonOf(files[i].Name, result));
        out.flush();
    }
    progress.Finish();
    if (table) table->Totals(found.OutputsPassedOver);
    return status;
}

} // namespace sectorscope::cli
