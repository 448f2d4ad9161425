#include "console_run.h"

#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/file_layer.h"
#include "common/shown_name.h"
#include "console_window.h"
#include "folder_walk.h"
#include "html_page.h"
#include "image_files.h"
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

// A file found in the folder the files are extracted into: written by an earlier run.
bool InsideFolder(const std::string& file, const std::string& folder) {
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical(common::ToPath(folder), error);
    if (error) return false;
    const auto path = std::filesystem::weakly_canonical(common::ToPath(file), error);
    if (error) return false;
    const auto relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// The catalogue's block on standard output, headed as the reports of several files are.
void PrintFilesBlock(std::ostream& out, const std::string& file, const ImageFiles& files,
                     bool several, bool& first) {
    if (several) out << (first ? "" : "\n") << "==> " << common::ShownName(file) << " <==\n";
    first = false;
    for (const auto& line : files.Lines()) out << line << '\n';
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
    if (options.Files && !options.ExtractFolder.empty()) {
        const auto before = found.Files.size();
        std::erase_if(found.Files, [&](const FileToHandle& file) {
            return InsideFolder(file.Name, options.ExtractFolder);
        });
        found.OutputsPassedOver += before - found.Files.size();
    }
    const auto& files = found.Files;
    TellEmptyWalks(found.EmptyWalks, err);
    auto progress = common::ProgressLine::ForTerminal(out, err);
    const bool reports = options.Shown == Output::Reports && !options.Files;
    common::StreamedReport report(reports ? &out : nullptr, files.size() > 1, &progress);
    ConsoleWindow window(report, err, &progress, Program, options.Dump, options.Log);
    window.SetMapWanted(options.Map);
    window.SetSectorDataWanted(options.Files);
    ImageFilesReader catalogues(
        {options.ExtractFolder, {options.DiskdefsFile, options.DiskdefName}});
    bool firstBlock = true;
    std::optional<HtmlPage> page;
    if (!options.Page.empty()) {
        std::vector<std::string> inputs;
        inputs.reserve(files.size());
        for (const auto& file : files) inputs.push_back(file.Name);
        try {
            page.emplace(options.Page, inputs, options.Files);
        } catch (const common::FileError& error) {
            err << Program << ": " << common::ShownName(error.what()) << '\n';
            return common::ExitFileError;
        }
        window.KeepLines(true);
    }
    std::optional<SummaryTable> table;
    if (options.Shown == Output::Summary) {
        table.emplace(out, options.Files);
        table->Heading();
    }
    int status = common::ExitOk;
    // Each output path this run wrote, and for which file: images of one name in one folder
    // (disk.fdi, disk.td0) would each write disk.xdi, disk.log and disk.svg.
    std::map<std::string, std::string> writtenFor;
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress.Show(i, files.size(), common::ShownName(files[i].Name));
        const DropResult result = Handle(window, files[i]);
        status = common::WorseExit(status, ExitStatusOf(result));
        std::optional<ImageFiles> catalogue;
        if (options.Files && result.Outcome != DropOutcome::Ignored &&
            files[i].FolderError.empty()) {
            catalogue = catalogues.Read(files[i].Name, result);
            if (!catalogue->Error.empty())
                window.Diagnose("error: ",
                                common::WithoutFileName(catalogue->Error, files[i].Name));
            else if (catalogue->Extracted && catalogue->Extraction.LeftOut > 0)
                window.Diagnose("", std::to_string(catalogue->Extraction.LeftOut) +
                                        " files not written: past the bound of the image's size");
            status = common::WorseExit(status, catalogue->ExitStatus());
        }
        const ImageFiles* shownFiles = catalogue ? &*catalogue : nullptr;
        progress.BeforeOutput();
        if (catalogue && options.Shown == Output::Reports)
            PrintFilesBlock(out, files[i].Name, *catalogue, files.size() > 1, firstBlock);
        std::string twice;
        for (const auto& path : result.Written) {
            auto [earlier, first] = writtenFor.try_emplace(path, files[i].Name);
            if (first || earlier->second == files[i].Name) continue;
            const std::string text = common::ShownName(path) +
                                     " replaces the one this run wrote for " +
                                     common::ShownName(earlier->second);
            err << Program << ": " << common::ShownName(files[i].Name) << ": " << text << '\n';
            if (twice.empty()) twice = text;
            earlier->second = files[i].Name;
        }
        if (table) table->Row(files[i].Name, result, twice, shownFiles);
        if (page) {
            try {
                page->Add(files[i].Name, result, window.Lines(), shownFiles);
            } catch (const common::FileError& error) {
                err << Program << ": " << common::ShownName(error.what()) << '\n';
                status = common::WorseExit(status, common::ExitFileError);
                page.reset();
                window.KeepLines(false);
            }
        }
        if (options.Shown == Output::Json) {
            auto json = JsonOf(files[i].Name, result, options.Sectors);
            if (options.Files) json["files"] = catalogue ? catalogue->Json() : nullptr;
            common::PrintJsonLine(out, json);
        }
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
