/*
 * Carries out one console run: it turns the given names into a list of files, handles each in turn
 * and returns the worst exit status met. Before the first file is read, the list is thinned of
 * what earlier runs wrote, and a page that would overwrite an input or another output is refused.
 * Each file then goes through the window, whose result feeds the catalogue, the conversion, the
 * summary table, the page and the JSON. The thinning has to be over before the loop, since the
 * later steps share that one list.
 */
#include "console_run.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/file_layer.h"
#include "common/shown_name.h"
#include "console_window.h"
#include "convert_run.h"
#include "folder_walk.h"
#include "html_page.h"
#include "image_files.h"
#include "result_lines.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/map/map_file.h"
#include "sectorscope/report/analysis_frame.h"

namespace sectorscope::cli {

namespace {

namespace fs = std::filesystem;

// Folds only the ASCII letters: 'F' (70) becomes 'f' (102), so ".FDI" equals ".fdi". Strings of
// different length are unequal, because both ends are given to std::equal.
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
    // Every return below closes this drop with EndDrop; a new early return has to do the same.
    window.BeginDrop(file.Name);
    // Trouble with the folder outranks a reason to ignore: when both are set, the outcome is
    // Failed and the folder's error is the one told.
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
    // A failed analysis still ends as a handled drop; only an ignored file ends with false.
    window.EndDrop(result.Outcome != DropOutcome::Ignored);
    return result;
}

bool SameLeaf(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // Windows volumes take names in any letter case.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
#else
    return a == b;
#endif
}

// Both names lead to one place: one existing file, or one name in one folder for a file
// that is yet to be written.
bool SamePlace(const std::string& a, const std::string& b) {
    // The string comparison comes first as the cheap one, and SameFile settles files that already
    // exist under two names. The rest serves names of files not yet written, where only the leaf
    // and the folder can be compared.
    if (a == b || common::SameFile(a, b)) return true;
    const auto pathA = common::ToPath(a), pathB = common::ToPath(b);
    if (!SameLeaf(common::FromPath(pathA.filename()), common::FromPath(pathB.filename())))
        return false;
    const auto folderOf = [](const std::filesystem::path& path) {
        // A bare name has no parent path, so "." stands in for the current folder.
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    };
    std::error_code error;
    const auto folderA = std::filesystem::absolute(folderOf(pathA), error).lexically_normal();
    const auto folderB = std::filesystem::absolute(folderOf(pathB), error).lexically_normal();
    // Normalising works on the text alone: "/w/out/.." and "/w/." both become "/w/" and match,
    // while "/w" does not equal "/w/". SameFile on the folders covers that case, and folders
    // reached through a link.
    return folderA == folderB ||
           common::SameFile(common::FromPath(folderOf(pathA)), common::FromPath(folderOf(pathB)));
}

// What the run may write for `found`, each with what it is.
std::vector<std::pair<std::string, std::string_view>>
OutputsOf(const FileToHandle& found, const RunOptions& options, const Converter* converter) {
    // This lists what could be written, not what will be, so the list may be longer than the files
    // that later appear. PageRefusal needs it before anything is analysed.
    std::vector<std::pair<std::string, std::string_view>> outputs;
    const std::string& file = found.Name;
    if (IsSavedReport(file)) {
        // A conversion passes over a saved report: nothing is rebuilt from it.
        if (converter) return outputs;
        // Which image a log rebuilds is known only once it is read; its data file is read.
        for (const auto& image : {FdiFileName(file), DskFileName(file)}) {
            outputs.emplace_back(image, "the image rebuilt from");
            outputs.emplace_back(common::BackupName(image), "the backup of the image rebuilt from");
        }
        // Rebuilding reads this file rather than writing it, but a page written over it would
        // destroy an input, so it is listed too.
        outputs.emplace_back(DumpFileName(file), "the data file read with");
        if (options.Map) outputs.emplace_back(MapFileName(file), "the map drawn for");
        return outputs;
    }
    if (options.Log) outputs.emplace_back(LogFileName(file), "the log of");
    if (options.Dump) outputs.emplace_back(DumpFileName(file), "the dump of");
    if (options.Map) outputs.emplace_back(MapFileName(file), "the map of");
    if (converter) {
        const std::string target = converter->TargetFor(found);
        outputs.emplace_back(target, "the conversion of");
        outputs.emplace_back(common::BackupName(target), "the backup of the conversion of");
    }
    return outputs;
}

// Why the page cannot be written at `page`, judged before anything is read; empty when it
// can. A page this tool wrote that a walk meets is passed over, as its other outputs are.
std::string PageRefusal(const std::string& page, FilesFound& found, const RunOptions& options,
                        const Converter* converter) {
    const std::size_t before = found.Files.size();
    // A file named outright that is also the page falls through to the refusal; only one met in a
    // walk, and only if it is a page of this tool, is dropped. The iterator moves on either by ++
    // or by what erase returns, never both, or a file would be skipped.
    for (auto file = found.Files.begin(); file != found.Files.end();) {
        if (!SamePlace(file->Name, page)) {
            ++file;
        } else if (!file->Walked.empty() && IsOwnPage(page)) {
            file = found.Files.erase(file);
        } else {
            return "it is one of the files to handle";
        }
    }
    found.OutputsPassedOver += before - found.Files.size();
    for (const auto& file : found.Files)
        for (const auto& [output, what] : OutputsOf(file, options, converter))
            if (SamePlace(output, page))
                return "it is " + std::string(what) + " " + common::ShownName(file.Name);
    auto& files = common::Files();
    // A link is refused whatever it leads to, so this is asked before the kind of the entry.
    if (files.IsLink(page)) return "it is a symbolic link";
    switch (files.Kind(page)) {
    case common::EntryKind::None:
        return {};
    case common::EntryKind::Folder:
        return "it is a folder";
    case common::EntryKind::Other:
        return "it is not a regular file";
    case common::EntryKind::File:
        break;
    }
    // An existing file may be replaced only when it is recognised as an earlier page of this tool.
    return IsOwnPage(page) ? std::string() : "it is a file that is not a page of this tool";
}

// Where a walk meets what a conversion writes, a run repeated over the folder would
// convert the targets again: the out folder's files are passed over, and beside their
// images the files of the target's kind (each would be its own target).
void PassOverConversions(FilesFound& found, convert::Target target, const std::string& outFolder) {
    const auto before = found.Files.size();
    std::error_code error;
    fs::path out;
    if (!outFolder.empty()) {
        // weakly_canonical accepts a folder that does not exist yet. Such a path keeps a trailing
        // slash as an empty last part, which would match no part of a file's path, so the next
        // line takes it off.
        out = fs::weakly_canonical(common::ToPath(outFolder), error);
        if (out.filename().empty()) out = out.parent_path();
    }
    const std::string extension(convert::InfoOf(target).Extension);
    std::erase_if(found.Files, [&](const FileToHandle& file) {
        // Files named on the command line are kept, even inside the out folder.
        if (file.Walked.empty()) return false;
        if (outFolder.empty())
            return EqualIgnoringCase(common::ExtractFileExt(file.Name), extension);
        std::error_code ignored;
        const auto path = fs::weakly_canonical(common::ToPath(file.Name), ignored);
        // The paths are compared part by part, not as text: for "/w/out", the file "/w/out/a.fdi"
        // uses up every part and is dropped, while "/w/output/a.fdi" differs at the third part and
        // stays. If either path cannot be resolved, the file is kept.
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

// A file found in the folder the files are extracted into: written by an earlier run.
bool InsideFolder(const std::string& file, const std::string& folder) {
    std::error_code error;
    const auto base = std::filesystem::weakly_canonical(common::ToPath(folder), error);
    if (error) return false;
    const auto path = std::filesystem::weakly_canonical(common::ToPath(file), error);
    if (error) return false;
    // For the base "/w/files", "/w/files/a/b" gives "a/b" and is inside, while "/w/x" gives "../x"
    // and is not. Only a whole part ".." counts, so a file called "..a" is still inside. The
    // result is empty when no relative path exists, as between two Windows drives.
    const auto relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// In place of the report (the catalogue, the conversion): headed as reports are when there
// are several.
void PrintBlock(std::ostream& out, const std::string& file, bool several, bool& first,
                const std::vector<std::string>& lines) {
    // The blank line goes before each heading but the first, so the output neither starts nor ends
    // with one. The flag belongs to the caller and carries over from file to file.
    if (several) out << (first ? "" : "\n") << "==> " << common::ShownName(file) << " <==\n";
    first = false;
    for (const auto& line : lines) out << line << '\n';
}

} // namespace

// Trouble with the page before the loop ends the run with ExitFileError and no file handled. Once
// the loop has begun, a failure only worsens the status and the remaining files are still handled.
int Run(const RunOptions& options, const std::vector<std::string>& names, std::ostream& out,
        std::ostream& err) {
    FilesFound found = FilesToHandle(names, options.Recursive);
    const bool converting = options.Convert.has_value();
    std::optional<Converter> converter;
    if (converting) {
        PassOverConversions(found, *options.Convert, options.OutFolder);
        // A target never takes the place of another file the run reads.
        converter.emplace(*options.Convert, options.OutFolder,
                          [&found](const FileToHandle& file, const std::string& target) {
                              // The list is captured by reference and looked through at the time
                              // of the call, so it must outlive the converter. The file itself is
                              // left out by name: this check does not object to a target that is
                              // its own source.
                              return std::any_of(found.Files.begin(), found.Files.end(),
                                                 [&](const FileToHandle& other) {
                                                     return other.Name != file.Name &&
                                                            SamePlace(other.Name, target);
                                                 });
                          });
    }
    // The converter has to exist by now, because the refusal asks it for the targets. The list may
    // still lose a file here.
    if (!options.Page.empty()) {
        if (const auto refusal =
                PageRefusal(options.Page, found, options, converter ? &*converter : nullptr);
            !refusal.empty()) {
            err << Program << ": " << common::ShownName(options.Page)
                << ": cannot write the page there: " << refusal << '\n';
            return common::ExitFileError;
        }
    }
    if (options.Files && !options.ExtractFolder.empty()) {
        const auto before = found.Files.size();
        // Named ones are handled as asked.
        std::erase_if(found.Files, [&](const FileToHandle& file) {
            return !file.Walked.empty() && InsideFolder(file.Name, options.ExtractFolder);
        });
        found.OutputsPassedOver += before - found.Files.size();
    }
    // From here on the list must stay as it is: the report's heading choice, the page's inputs and
    // the loop's indices all rest on it.
    const auto& files = found.Files;
    TellEmptyWalks(found.EmptyWalks, err);
    auto progress = common::ProgressLine::ForTerminal(out, err);
    // Without a stream the report prints nothing itself. That is wanted when a summary or JSON is
    // shown, and when PrintBlock prints a catalogue or conversion in the report's place.
    common::StreamedReport report(
        options.Shown == Output::Reports && !options.Files && !converting ? &out : nullptr,
        files.size() > 1, &progress);
    ConsoleWindow window(report, err, &progress, Program, options.Dump, options.Log);
    window.SetMapWanted(options.Map);
    // The catalogue and the conversion are both made from the analysis result, so the sector data
    // is asked for before any file is handled.
    window.SetSectorDataWanted(options.Files || converting);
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
        // The page takes the report lines of each file from the window after the analysis, so they
        // are kept only while there is a page.
        window.KeepLines(true);
    }
    std::optional<SummaryTable> table;
    if (options.Shown == Output::Summary) {
        table.emplace(out, converting, options.Files);
        table->Heading();
    }
    int status = common::ExitOk;
    // Each output path this run wrote, and for which file: images of one name in one folder
    // (disk.fdi, disk.td0) would each write disk.xdi, disk.log and disk.svg.
    std::map<std::string, std::string> writtenFor;
    for (std::size_t i = 0; i < files.size(); ++i) {
        progress.Show(i, files.size(), common::ShownName(files[i].Name));
        const DropResult result = Handle(window, files[i], converting);
        int fileStatus = ExitStatusOf(result);
        std::optional<ImageFiles> catalogue;
        // A failed analysis still gets its catalogue read; only an ignored file, or one whose
        // folder gave an error, goes without.
        if (options.Files && result.Outcome != DropOutcome::Ignored &&
            files[i].FolderError.empty()) {
            catalogue = catalogues.Read(files[i].Name, result);
            if (!catalogue->Error.empty())
                window.Diagnose("error: ",
                                common::WithoutFileName(catalogue->Error, files[i].Name));
            else if (catalogue->Extracted && catalogue->Extraction.LeftOut > 0)
                window.Diagnose("", std::to_string(catalogue->Extraction.LeftOut) +
                                        " files not written: past the bound of the image's size");
            fileStatus = common::WorseExit(fileStatus, catalogue->ExitStatus());
        }
        const ImageFiles* shownFiles = catalogue ? &*catalogue : nullptr;
        std::optional<convert::ConversionResult> conversion;
        if (converter) {
            // Called for ignored files as well, since the reason a file was not converted is part
            // of the conversion result.
            conversion = converter->Convert(files[i], result);
            if (!conversion->Error.empty())
                window.Diagnose("error: ",
                                common::WithoutFileName(conversion->Error, files[i].Name));
            fileStatus = common::WorseExit(fileStatus, ConversionStatus(*conversion));
        }
        status = common::WorseExit(status, fileStatus);
        // The report and the window hold the progress line themselves; the direct writes to out
        // and err below do not, so it is told here.
        progress.BeforeOutput();
        if (options.Shown == Output::Reports && (catalogue || conversion)) {
            std::vector<std::string> lines;
            if (catalogue) lines = catalogue->Lines();
            if (conversion)
                for (auto& line : ConversionLines(*conversion)) lines.push_back(std::move(line));
            PrintBlock(out, files[i].Name, files.size() > 1, firstBlock, lines);
        }
        std::string twice;
        for (const auto& path : result.Written) {
            // With a dump of disk.fdi and then disk.td0, the first stores disk.xdi for disk.fdi;
            // the second finds that entry, tells of the replacement and takes the entry over, so a
            // third would be told of disk.td0. A path listed twice for the same file is no clash.
            auto [earlier, first] = writtenFor.try_emplace(path, files[i].Name);
            if (first || earlier->second == files[i].Name) continue;
            const std::string text = common::ShownName(path) +
                                     " replaces the one this run wrote for " +
                                     common::ShownName(earlier->second);
            err << Program << ": " << common::ShownName(files[i].Name) << ": " << text << '\n';
            // Every clash goes to err, but the table row has room for the first one only.
            if (twice.empty()) twice = text;
            earlier->second = files[i].Name;
        }
        if (table)
            table->Row(files[i].Name, result, twice, conversion ? &*conversion : nullptr,
                       shownFiles);
        if (page) {
            try {
                page->Add(files[i].Name, result, window.Lines(), shownFiles);
            } catch (const common::FileError& error) {
                err << Program << ": " << common::ShownName(error.what()) << '\n';
                status = common::WorseExit(status, common::ExitFileError);
                // After a failed write the page is given up: the files that follow are still
                // handled, no lines are kept for it, and Finish is skipped.
                page.reset();
                window.KeepLines(false);
            }
        }
        if (options.Shown == Output::Json) {
            std::optional<nlohmann::ordered_json> filesJson;
            // Three cases are kept apart: an empty optional when files were not asked for, a JSON
            // null when they were but this file has no catalogue, and otherwise the catalogue
            // itself.
            if (options.Files) filesJson = catalogue ? catalogue->Json() : nullptr;
            // Bounded as every output made from the file is.
            const auto cut =
                PrintJson(out, files[i].Name, result, options.Sectors,
                          OutputLimit(common::FileSize(files[i].Name)),
                          conversion ? &*conversion : nullptr, filesJson ? &*filesJson : nullptr);
            if (!cut.empty()) window.Diagnose("", cut);
        }
        // Flushed after each file, so that a reader at the other end of a pipe gets each result as
        // soon as it is ready.
        out.flush();
    }
    // Ended before the totals, which are written straight to out.
    progress.Finish();
    if (table) table->Totals(found.OutputsPassedOver);
    if (page) {
        // The page also gets the walks that found nothing, which the loop never saw because they
        // added no file.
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
