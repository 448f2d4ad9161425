#include "dispatch.h"

#include <utility>

#include "common/file_layer.h"
#include "common/report_text.h"
#include "common/shown_name.h"
#include "formats.h"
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

void AnalyzeImage(DropContext& context, const Analyzers& analyzers) {
    if (const FormatRow* format = FormatOfImage(context.HeaderBytes))
        (analyzers.*format->Run)(context);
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

void RebuildFromLog(DropContext& context, const Analyzers& analyzers) {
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
    const FormatRow* format = FormatOfReport(context.LogLine(1));
    if (!format) {
        StopAnalysis(context, UnknownFormatLine);
        return;
    }
    if (format->Rebuild == RebuildData::None) {
        StopAnalysis(context, format->RebuildLine);
        return;
    }
    window.AddLine(format->RebuildLine);
    if (format->EmptyLineBeforeRebuild) window.AddLine("");
    if (format->Rebuild == RebuildData::Dump && !common::FileExists(xdiName)) {
        StopAnalysis(context, common::ShownName(xdiName) + std::string(FileMissingSuffix));
        return;
    }
    (analyzers.*format->Run)(context);
}

} // namespace

DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         const Analyzers& analyzers) {
    if (FileNames.empty()) return {DropOutcome::Ignored, "no file name"};
    const std::string& name = FileNames.front();
    DropContext context(window);
    context.FileName = name;
    context.Result.Outcome = DropOutcome::Handled;
    try {
        {
            // A saved report is rebuilt into an image that anyone may read: read through a
            // link, it could carry another user's file there.
            auto dropped = common::OpenDropped(name, MinimumImageSize, "an image",
                                               IsSavedReport(name) ? common::Links::Refuse
                                                                   : common::Links::Follow);
            if (!dropped.File) return {DropOutcome::Ignored, std::move(dropped.IgnoreReason)};
            // The report's bound follows the file's size, known once it is open.
            context.Lines.SetLimit(OutputLimit(dropped.File->Size()));
            dropped.File->ReadZeroFilled(context.HeaderBytes.data(), context.HeaderBytes.size());
        }
        if (IsSavedReport(name))
            RebuildFromLog(context, analyzers);
        else
            AnalyzeImage(context, analyzers);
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
