#include "dispatch.h"

#include <utility>

#include "common/file_layer.h"
#include "common/report_text.h"
#include "common/shown_name.h"
#include "map/map_file.h"
#include "report/analysis_frame.h"

namespace sectorscope {

namespace {

constexpr std::string_view RecoveringLine = "Image file recovering from .xdi file.";

void UnknownFormat(DropContext& context) {
    context.Window.ClearReport();
    context.Window.AddLine(std::string(AnalyzeFileLabel) + common::ShownName(context.FileName));
    StopAnalysis(context, UnknownFormatLine);
}

void AnalyseByFormat(DropContext& context, std::span<const FormatRow> formats) {
    if (const FormatRow* format = FormatOfImage(formats, context.HeaderBytes))
        format->Analyse(context);
    else
        UnknownFormat(context);
}

// The report's companions: a raw ".dsk" data file, or else the dump. False
// when neither is there (the drop has stopped).
bool FindDataFile(DropContext& context, const std::string& xdiName) {
    WindowOps& window = context.Window;
    const std::string dskName = DskFileName(context.FileName);
    context.DskCompanionFound = common::FileExists(dskName);
    if (context.DskCompanionFound) {
        window.AddLine(common::ShownName(dskName) + std::string(FileFoundSuffix));
    } else if (common::FileExists(xdiName)) {
        window.AddLine(common::ShownName(xdiName) + std::string(FileFoundSuffix));
    } else {
        StopAnalysis(context, common::ShownName(xdiName) + std::string(FileMissingSuffix));
        return false;
    }
    return true;
}

void RebuildFromLog(DropContext& context, std::span<const FormatRow> formats) {
    WindowOps& window = context.Window;
    const std::string& name = context.FileName;
    ShowFileInStatusBar(window, name);
    window.ClearReport();
    window.HideProgress();
    window.AddLine(RecoveringLine);
    context.Result.Format = "log";
    window.AddLine("");
    window.AddLine(common::ShownName(name) + std::string(FileFoundSuffix));
    const std::string xdiName = DumpFileName(name);
    if (!FindDataFile(context, xdiName)) return;
    window.AddLine("");
    window.AddLine(std::string(AnalyzeFileLabel) + common::ShownName(name));

    context.LogLines = common::LoadLog(name);
    context.LogLineIndex = 1;
    const FormatRow* format = FormatOfReport(formats, context.LogLine(1));
    if (!format) {
        StopAnalysis(context, UnknownFormatLine);
        return;
    }
    if (format->RebuildFrom == RebuildData::None) {
        StopAnalysis(context, format->RebuildLines.front());
        return;
    }
    for (const std::string_view line : format->RebuildLines) window.AddLine(line);
    if (format->RebuildFrom == RebuildData::Dump && !common::FileExists(xdiName)) {
        StopAnalysis(context, common::ShownName(xdiName) + std::string(FileMissingSuffix));
        return;
    }
    format->Rebuild(context);
}

} // namespace

DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         std::span<const FormatRow> formats) {
    if (FileNames.empty()) return {DropOutcome::Ignored, "no file name"};
    const std::string& name = FileNames.front();
    // Asked once: the rows' entries are the analysis or the rebuild, never both.
    const bool savedReport = IsSavedReport(name);
    DropContext context(window);
    context.FileName = name;
    context.Result.Outcome = DropOutcome::Handled;
    try {
        {
            // A saved report is rebuilt into an image that anyone may read: read through a
            // link, it could carry another user's file there.
            auto dropped =
                common::OpenDropped(name, MinimumImageSize, "an image",
                                    savedReport ? common::Links::Refuse : common::Links::Follow);
            if (!dropped.File) return {DropOutcome::Ignored, std::move(dropped.IgnoreReason)};
            // The report's bound follows the file's size, known once it is open.
            context.Lines.SetLimit(OutputLimit(dropped.File->Size()));
            dropped.File->ReadZeroFilled(context.HeaderBytes.data(), context.HeaderBytes.size());
        }
        if (savedReport)
            RebuildFromLog(context, formats);
        else
            AnalyseByFormat(context, formats);
        if (context.Result.Outcome != DropOutcome::Handled) context.Result.Disk.MarkIncomplete();
        if (window.IsMapWanted()) SaveMap(context);
    } catch (const ReportTooLarge&) {
        StopAnalysis(context, ReportTooLargeLine);
        context.Result.Disk.MarkIncomplete();
    } catch (const std::exception& error) {
        window.ShowError(error.what());
        // What the report said before the error stays in the result.
        context.Result.Outcome = DropOutcome::Failed;
        context.Result.Detail = error.what();
        context.Result.Disk.MarkIncomplete();
    }
    // The context ends here: its disk and the sector data it may hold move, not copy.
    return std::move(context.Result);
}

} // namespace sectorscope
