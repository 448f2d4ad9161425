/*
 * Carries an analysis or rebuild from its opening to its end, writing the report lines to the
 * window and the same facts to the drop's result. An analysis begins by clearing the report,
 * counts its tracks as it goes, and finishes with the dump and then the log, which is saved from
 * the finished report. A rebuild checks the size of its image before creating it and ends by
 * putting it in place. The stop functions only record the end, so their callers must return by
 * themselves.
 */
#include "analysis_frame.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "common/report_text.h"
#include "common/shown_name.h"

namespace sectorscope {

namespace {

std::string_view SizesVerdictLine(bool equal) {
    return equal ? "Data Sizes are equal. OK." : "ATTENTION! Data Sizes ARE NOT EQUAL!";
}

// Only A to Z change; other bytes stay, so names with other letters match only in the same case.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The images a name stands for, without its folder and in any letter case (the log beside it
// is one file either way): itself, or for a saved report the image its rebuild writes.
std::vector<std::string> ImagesOf(std::string_view name) {
    // Lowered before the extension is tested, so "GAME.LOG" counts as a report here and gives
    // "game.fdi" and "game.dsk", although IsSavedReport accepts only the exact ".log".
    const std::string bare = Lower(common::ExtractFileName(name));
    if (Lower(common::ExtractFileExt(bare)) != ".log") return {bare};
    const std::string stem = bare.substr(0, bare.size() - 4);
    return {stem + ".fdi", stem + ".dsk"};
}

// An existing log, by its first line, was made from the file now handled.
bool MadeFrom(std::string_view firstLine, const std::string& fileName) {
    if (!firstLine.starts_with(AnalyzeFileLabel)) return false;
    const auto before = ImagesOf(firstLine.substr(AnalyzeFileLabel.size()));
    const auto now = ImagesOf(common::ShownName(fileName));
    return std::any_of(before.begin(), before.end(), [&](const std::string& image) {
        return std::find(now.begin(), now.end(), image) != now.end();
    });
}

} // namespace

bool IsSavedReport(const std::string& fileName) {
    return common::ExtractFileExt(fileName) == ".log";
}

void AnalyseOrRebuild(DropContext& context, void (*analyse)(DropContext&),
                      void (*rebuild)(DropContext&)) {
    (IsSavedReport(context.FileName) ? rebuild : analyse)(context);
}

std::string DumpFileName(const std::string& fileName) {
    return common::ChangeFileExt(fileName, ".xdi");
}
std::string LogFileName(const std::string& fileName) {
    return common::ChangeFileExt(fileName, ".log");
}
std::string FdiFileName(const std::string& fileName) {
    return common::ChangeFileExt(fileName, ".fdi");
}
std::string DskFileName(const std::string& fileName) {
    return common::ChangeFileExt(fileName, ".dsk");
}

void ShowFileInStatusBar(WindowOps& window, const std::string& fileName) {
    const std::string bare = common::ExtractFileName(fileName);
    window.SetStatusText("   " + bare);
    window.SetStatusHint(bare);
    window.RedrawStatusBar();
}

void StartTrackProgress(WindowOps& window, std::int64_t positions) {
    window.SetProgressMin(0);
    window.SetProgressPosition(0);
    // Clamped while still 64 bits wide, since the cast alone would not keep a large count in
    // range. 160 positions give a maximum of 159.
    window.SetProgressMax(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(positions - 1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max())));
    window.ShowProgress();
}

void TakeDumpChoice(DropContext& context) {
    context.DumpWanted = context.Window.IsDumpWanted();
    if (context.DumpWanted) {
        context.SectorIds.clear();
        context.SectorSizes.clear();
    }
}

void BeginAnalysis(DropContext& context) {
    WindowOps& window = context.Window;
    ShowFileInStatusBar(window, context.FileName);
    window.ClearReport();
    window.HideProgress();
    window.AddLine(std::string(AnalyzeFileLabel) + common::ShownName(context.FileName));
    context.DumpWanted = window.IsDumpWanted();
    // The limit comes from the size of the input, so an image cannot make the model hold sector
    // data without bound.
    if (window.IsSectorDataWanted())
        context.Result.Disk.WantData(OutputLimit(common::FileSize(context.FileName)));
}

// The caller is in the middle of reading the stream, so its position is put back after the whole
// file is read. Nothing is read when the data is not wanted.
void KeepFileData(DropContext& context, common::InFile& SourceStream) {
    if (!context.Result.Disk.DataWanted()) return;
    const std::int64_t position = SourceStream.Position();
    SourceStream.Seek(0);
    context.Result.Disk.KeepFileData(SourceStream.ReadAll());
    SourceStream.Seek(position);
}

bool BeginKnownImage(DropContext& context, std::int64_t minimumSize, std::string_view detectedLine,
                     std::string_view formatName) {
    TakeDumpChoice(context);
    // This stop comes before BeginAnalysis, so the report is not cleared and the format is not
    // set: the two stop lines join whatever is already shown.
    if (!common::FileExists(context.FileName) || common::FileSize(context.FileName) < minimumSize) {
        StopAnalysis(context, common::ShownName(context.FileName) + std::string(FileMissingSuffix));
        return false;
    }
    BeginAnalysis(context);
    context.Window.AddLine(detectedLine);
    context.Result.Format = formatName;
    context.Window.AddLine("");
    return true;
}

void FinishAnalysis(DropContext& context, bool dumpAllowed, const DumpWriter& writeDump) {
    WindowOps& window = context.Window;
    if (context.DumpWanted && dumpAllowed) {
        const std::string dumpName = DumpFileName(context.FileName);
        // The image's own name is handed over along with the dump's. If writeDump throws, Commit
        // is not reached and the dump is neither listed as written nor announced.
        common::SafeOutFile TargetStream(dumpName, {context.FileName});
        writeDump(TargetStream);
        TargetStream.Commit();
        context.Result.Written.push_back(dumpName);
        window.AddLine("");
        window.AddLine(std::string(DumpSavedLabel) + common::ShownName(dumpName));
    }
    window.AddLine("");
    window.AddLine(CompleteLine);
    if (window.IsLogWanted()) {
        const std::string logName = LogFileName(context.FileName);
        // The names can be equal, when the input itself ends in ".log", or differ and still lead
        // to one file; both are refused before anything is saved over the input. A dump is already
        // in place by then.
        if (logName == context.FileName || common::SameFile(logName, context.FileName))
            throw common::FileError(logName, "cannot create: it is the file being read");
        // Another file's log (another image of the same name, headwarden's, or no report of
        // ours) is kept, not silently replaced: it may be the recipe of a rebuild. The report
        // and so the log keep their lines; the message says it.
        std::string backup;
        // Must run before the save below, which writes to the same name. Without a first line to
        // read, nothing is kept.
        if (const auto first = common::FirstLineOf(logName);
            first && !MadeFrom(*first, context.FileName))
            backup = common::KeepCopyAsBackup(logName, {context.FileName});
        // The announcement shows the name; the save uses it as it is.
        common::AnnounceAndSaveLog(window, common::ShownName(logName),
                                   [&] { window.SaveReport(logName); });
        context.Result.Written.push_back(logName);
        if (!backup.empty()) {
            context.Result.Written.push_back(backup);
            context.Result.Backup = backup;
            Warn(context, common::ShownName(logName) + " was not made from this file: kept as " +
                              common::ShownName(backup));
        }
    }
}

// Sixteen times the input, but at least 64 MiB: an input of 1 MiB gets 64 MiB, one of 10 MiB gets
// 160 MiB. A negative size counts as 0, because cast to unsigned it would become a huge limit.
std::uint64_t OutputLimit(std::int64_t inputSize) {
    const std::uint64_t floor = std::uint64_t{64} << 20;
    return std::max(floor, 16 * static_cast<std::uint64_t>(std::max<std::int64_t>(inputSize, 0)));
}

bool RebuiltImageFits(DropContext& context, const std::string& dataName, std::uint64_t imageSize) {
    // A file that cannot be examined counts as empty; opening it fails later.
    const std::int64_t inputSize = std::max<std::int64_t>(common::FileSize(context.FileName), 0) +
                                   std::max<std::int64_t>(common::FileSize(dataName), 0);
    if (imageSize <= OutputLimit(inputSize)) return true;
    StopAnalysis(context, RebuiltTooLarge);
    return false;
}

void FinishRebuild(DropContext& context, common::SafeOutFile& image, std::string_view recoveredLine,
                   std::string_view savedAsLabel) {
    // Asked before the commit, after which the image exists in either case. An image replaced by
    // an identical one counts as replaced but leaves no backup.
    const bool replacing = common::FileExists(image.Name());
    // A log does not carry everything of an image, so the one it replaces may hold more.
    const bool kept = image.CommitKeepingBackup();
    DropResult& result = context.Result;
    result.Written.push_back(image.Name());
    result.ReplacedImage = replacing;
    if (kept) {
        result.Backup = common::BackupName(image.Name());
        result.Written.push_back(result.Backup);
    }
    WindowOps& window = context.Window;
    window.AddLine(recoveredLine);
    window.AddLine("");
    window.AddLine(std::string(savedAsLabel) + common::ShownName(image.Name()));
    if (kept)
        window.AddLine(std::string(PreviousImageKeptLabel) + common::ShownName(result.Backup));
}

void StopAtLogLine(DropContext& context, std::initializer_list<std::string_view> lines,
                   std::int32_t lineIndex, std::string expected) {
    Stop(context, lines);
    // The index counts from 0 and the kept line number from 1; widening first keeps the addition
    // from overflowing at the largest index.
    context.Result.BrokenLog = BrokenLogLine{std::int64_t{lineIndex} + 1, std::move(expected)};
}

// At least one line is required, since the first is read as the detail without a check.
void Stop(DropContext& context, std::initializer_list<std::string_view> lines) {
    for (const auto line : lines) context.Window.AddLine(line);
    context.Result.Outcome = DropOutcome::Stopped;
    context.Result.Detail = *lines.begin();
}

void Warn(DropContext& context, std::string_view text) {
    context.Window.ShowMessage(text);
    auto& warnings = context.Result.Warnings;
    // Only a repeat directly after itself is counted up: A, A, B, A is kept as A twice, B, A. The
    // message is shown every time.
    if (!warnings.empty() && warnings.back().Text == text)
        ++warnings.back().Times;
    else
        warnings.push_back({std::string(text)});
}

// Unlike Warn, this shows no message and adds a new entry even when the text repeats.
void SayOutputNotWritten(DropContext& context, std::string_view text) {
    context.Window.AddLine("");
    context.Window.AddLine(text);
    context.Result.Warnings.push_back({std::string(text), 1, true});
}

// Keeps the largest track and the running sum: tracks of 9, 18 and 9 sectors give 18 and 36. Both
// values stay empty until the first call, so a track of 0 sectors differs from no track at all.
void CountTrack(DropContext& context, std::int64_t sectors) {
    DropResult& result = context.Result;
    result.TrackSectors = std::max(result.TrackSectors.value_or(0), sectors);
    result.Sectors = result.Sectors.value_or(0) + sectors;
}

// The verdict is the caller's; the two sizes are stored but not compared here.
void AddSizesVerdict(DropContext& context, std::int64_t byHeaders, std::int64_t byData,
                     bool equal) {
    context.Window.AddLine(SizesVerdictLine(equal));
    context.Result.SizeByHeaders = byHeaders;
    context.Result.SizeByData = byData;
    context.Result.SizesAgree = equal;
}

// The reason goes first because Stop keeps the first line as the result's detail.
void StopAnalysis(DropContext& context, std::string_view reason) {
    Stop(context, {reason, StoppedLine});
}

} // namespace sectorscope
