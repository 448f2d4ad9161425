#include "dispatch.h"

#include <cstring>

#include "common/file_layer.h"
#include "common/report_text.h"
#include "report/analysis_frame.h"

namespace sectorscope {

const std::string& DropContext::LogLine(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= LogLines.size())
        throw LogError(FileName + ": the report has no line " + std::to_string(index + 1) +
                       " (it ends after line " + std::to_string(LogLines.size()) + ")");
    return LogLines[static_cast<std::size_t>(index)];
}

namespace {

bool Starts(const std::array<std::uint8_t, 12>& bytes, const char* signature) {
    return std::memcmp(bytes.data(), signature, std::strlen(signature)) == 0;
}

void UnknownFormat(DropContext& context) {
    context.Window.ClearReport();
    context.Window.AddLine(std::string(AnalyzeFileLabel) + context.FileName);
    StopAnalysis(context, UnknownFormatLine);
}

void AnalyzeImage(DropContext& context, const Analyzers& analyzers) {
    const auto& bytes = context.HeaderBytes;
    if (Starts(bytes, "FDI"))
        analyzers.FDI(context);
    else if (Starts(bytes, "td") || Starts(bytes, "TD"))
        analyzers.TD0(context);
    else if (Starts(bytes, "MV - CPCEMU") || Starts(bytes, "EXTENDED CPC"))
        analyzers.DSK(context);
    else
        UnknownFormat(context);
}

void RebuildFromLog(DropContext& context, const Analyzers& analyzers) {
    WindowOps& window = context.Window;
    const std::string& name = context.FileName;
    ShowFileInStatusBar(window, name);
    window.ClearReport();
    window.HideProgress();
    window.AddLine("Image file recovering from .xdi file.");
    window.AddLine("");
    window.AddLine(name + " - OK!");

    const std::string dskName = DskFileName(name);
    const std::string xdiName = DumpFileName(name);
    context.DskCompanionFound = common::FileExists(dskName);
    if (context.DskCompanionFound) {
        window.AddLine(dskName + " - OK!");
    } else if (common::FileExists(xdiName)) {
        window.AddLine(xdiName + " - OK!");
    } else {
        StopAnalysis(context, xdiName + std::string(FileMissingSuffix));
        return;
    }
    window.AddLine("");
    window.AddLine("Analyze file: " + name);

    context.LogLines = common::LoadLines(name);
    context.LogLineIndex = 1;
    const std::string& second = context.LogLine(1);

    const auto rebuildDsk = [&](bool emptyLineFirst) {
        if (emptyLineFirst) window.AddLine("");
        if (!common::FileExists(xdiName)) {
            StopAnalysis(context, xdiName + std::string(FileMissingSuffix));
            return;
        }
        analyzers.DSK(context);
    };

    if (second == "Teledisk file detected.") {
        StopAnalysis(context, "Teledisk file recovering a not realised!");
    } else if (second == "FDI file detected.") {
        window.AddLine("FDI information found. Continue analyze.");
        window.AddLine("");
        analyzers.FDI(context);
    } else if (second == "DSK file detected.") {
        window.AddLine("DSK information found. Continue analyze.");
        rebuildDsk(false);
    } else if (second == "Extended DSK file detected.") {
        window.AddLine("Extended DSK information found. Continue analyze.");
        rebuildDsk(true);
    } else {
        StopAnalysis(context, UnknownFormatLine);
    }
}

} // namespace

DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         const Analyzers& analyzers) {
    if (FileNames.empty()) return {DropOutcome::Ignored, "no file name"};
    DropContext context(window);
    context.FileName = FileNames.front();
    const std::string& name = context.FileName;

    if (auto reason = common::IgnoreReason(name, MinimumImageSize, "an image"); !reason.empty())
        return {DropOutcome::Ignored, std::move(reason)};
    context.Result.Outcome = DropOutcome::Handled;
    try {
        {
            common::InFile SourceStream(name);
            SourceStream.ReadZeroFilled(context.HeaderBytes.data(), context.HeaderBytes.size());
        }
        if (common::ExtractFileExt(name) == ".log")
            RebuildFromLog(context, analyzers);
        else
            AnalyzeImage(context, analyzers);
    } catch (const std::exception& error) {
        window.ShowError(error.what());
        context.Result = {DropOutcome::Failed, error.what()};
    }
    return context.Result;
}

} // namespace sectorscope
