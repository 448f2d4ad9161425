#include "console_run.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/file_layer.h"
#include "common/shown_name.h"
#include "console_window.h"
#include "convert_run.h"
#include "folder_walk.h"
#include "html_page.h"
#include "result_lines.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/report/analysis_frame.h"

namespace sectorscope::cli {

namespace {

namespace fs = std::filesystem;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        return lower(x) == lower(y);
    });
}

constexpr std::string_view SavedReportNotConverted = "a saved report is rebuilt, not converted";

// converting: a saved report is passed over, not rebuilt (the conversion says why).
DropResult Handle(ConsoleWindow& window, const FileToHandle& file, bool converting) {
    window.BeginDrop(file.Name);
    if (!file.FolderError.empty() || !file.Ignored.empty()) {
        const bool failed = !file.FolderError.empty();
        const std::string& why = failed ? file.FolderError : file.Ignored;
        window.Diagnose(failed ? "error: " : "ignored: ", why);
        window.EndDrop(false);
        return {failed ? DropOutcome::Failed : DropOutcome::Ignored, why};
    }
    if (converting && IsSavedReport(file.Name)) {
        window.EndDrop(false);
        DropResult result(DropOutcome::Ignored, std::string(SavedReportNotConverted));
        result.Format = "log";
        return result;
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

// In place of the report: headed as reports are when there are several.
void PrintConversion(std::ostream& out, const std::string& file, bool several, bool first,
                     const convert::ConversionResult& conversion) {
    if (several) out << (first ? "" : "\n") << "==> " << common::ShownName(file) << " <==\n";
    for (const auto& line : ConversionLines(conversion)) out << line << '\n';
}

// Where a walk meets what a conversion writes, a run repeated over the folder would
// convert the targets again: the out folder's files are passed over, and beside their
// images the files of the target's kind (each would be its own target).
void PassOverConversions(FilesFound& found, convert::Target target, const std::string& outFolder) {
    const auto before = found.Files.size();
    std::error_code error;
    fs::path out;
    if (!outFolder.empty()) {
        out = fs::weakly_canonical(common::ToPath(outFolder), error);
        if (out.filename().empty()) out = out.parent_path();
    }
    const std::string extension(convert::InfoOf(target).Extension);
    std::erase_if(found.Files, [&](const FileToHandle& file) {
        if (file.Walked.empty()) return false;
        if (outFolder.empty())
            return EqualIgnoringCase(common::ExtractFileExt(file.Name), extension);
        std::error_code ignored;
        const auto path = fs::weakly_canonical(common::ToPath(file.Name), ignored);
        return !error && !ignored &&
               std::mismatch(out.begin(), out.end(), path.begin(), path.end()).first == out.end();
    });
    found.OutputsPassedOver += before - found.Files.size();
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
    FilesFound found = FilesToHandle(names, options.Recursive);
    // A page written into a folder walked is met by the next run: passed over as the
    // tool's other outputs are.
    if (!options.Page.empty() && common::FileExists(options.Page)) {
        const auto before = found.Files.size();
        std::erase_if(found.Files, [&](const FileToHandle& file) {
            return common::SameFile(file.Name, options.Page);
        });
        found.OutputsPassedOver += before - found.Files.size();
    }
    if (options.Convert) PassOverConversions(found, *options.Convert, options.OutFolder);
    const auto& files = found.Files;
    TellEmptyWalks(found.EmptyWalks, err);
    auto progress = common::ProgressLine::ForTerminal(out, err);
    const bool converting = options.Convert.has_value();
    common::StreamedReport report(options.Shown == Output::Reports && !converting ? &out : nullptr,
                                  files.size() > 1, &progress);
    ConsoleWindow window(report, err, &progress, Program, options.Dump, options.Log);
    window.SetMapWanted(options.Map);
    window.SetSectorDataWanted(converting);
    std::optional<Converter> converter;
    if (converting) converter.emplace(*options.Convert, options.OutFolder);
    std::optional<HtmlPage> page;
    if (!options.Page.empty()) {
        std::vector<std::string> inputs;
        inputs.reserve(files.size());
        for (const auto& file : files) inputs.push_back(file.Name);
        try {
            page.emplace(options.Page, inputs);
        } catch (const common::FileError& error) {
            err << Program << ": " << common::ShownName(error.what()) << '\n';
            return common::ExitFileError;
        }
        window.KeepLines(true);
    }
    std::optional<SummaryTable> table;
    if (options.Shown == Output::Summary) {
        table.emplace(out, converting);
        table->Heading();
    }
    int status = common::ExitOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress.Show(i, files.size(), common::ShownName(files[i].Name));
        const DropResult result = Handle(window, files[i], converting);
        int fileStatus = ExitStatusOf(result);
        std::optional<convert::ConversionResult> conversion;
        if (converter) {
            conversion = converter->Convert(files[i], result);
            if (!conversion->Error.empty())
                window.Diagnose("error: ",
                                common::WithoutFileName(conversion->Error, files[i].Name));
            fileStatus = common::WorseExit(fileStatus, ConversionStatus(*conversion));
        }
        status = common::WorseExit(status, fileStatus);
        progress.BeforeOutput();
        if (conversion && options.Shown == Output::Reports)
            PrintConversion(out, files[i].Name, files.size() > 1, i == 0, *conversion);
        if (table) table->Row(files[i].Name, result, conversion ? &*conversion : nullptr);
        if (page) {
            try {
                page->Add(files[i].Name, result, window.Lines());
            } catch (const common::FileError& error) {
                err << Program << ": " << common::ShownName(error.what()) << '\n';
                status = common::WorseExit(status, common::ExitFileError);
                page.reset();
                window.KeepLines(false);
            }
        }
        if (options.Shown == Output::Json)
            common::PrintJsonLine(out, JsonOf(files[i].Name, result, options.Sectors,
                                              conversion ? &*conversion : nullptr));
        out.flush();
    }
    progress.Finish();
    if (table) table->Totals(found.OutputsPassedOver);
    if (page) {
        std::vector<std::string> empty;
        for (const auto& walk : found.EmptyWalks) empty.push_back(walk.Folder);
        try {
            page->Finish(empty, found.OutputsPassedOver);
        } catch (const common::FileError& error) {
            err << Program << ": " << common::ShownName(error.what()) << '\n';
            status = common::WorseExit(status, common::ExitFileError);
        }
    }
    return status;
}

} // namespace sectorscope::cli
