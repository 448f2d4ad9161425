// The FDI rebuild from a log and a data file. Structured inputs build an image
// from the fuzz bytes, analyse it, and splice fuzz lines into its log, so most
// runs reach the track and sector lines; raw inputs are the log text itself.
#include <algorithm>

#include "common/report_text.h"
#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/fdi/fdi_analysis.h"
#include "sectorscope/report/analysis_frame.h"

namespace {

std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void WriteText(const std::string& name, const std::string& text) {
    fuzzing::WriteInput(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Lines `first` up to `end` of `from`, each ended by CR LF as a saved report ends them.
void AddLines(std::string& text, const common::LogText& from, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) (text += from.Line(i)) += "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t mode = data[0];
    const fuzzing::Run run;
    const std::string log = fuzzing::PathOf("input.log");

    if (mode & 1) {
        WriteText("input.log",
                  "Analyze file: input.fdi\r\nFDI file detected.\r\n" + Text(data + 1, size - 1));
        WriteText("input.xdi", Text(data + 1, (size - 1) / 2));
    } else {
        const std::size_t imageSize = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
        WriteText("input.fdi", "FDI" + Text(data + 3, imageSize));
        fuzzing::Window analysis;
        analysis.dumpWanted = true;
        analysis.logWanted = true;
        sectorscope::DropContext context(analysis);
        context.FileName = fuzzing::PathOf("input.fdi");
        sectorscope::AnalyzeFDI(context);
        if (!common::FileExists(log)) return 0;

        // Splice: where, how many lines to drop, and the lines to put there.
        const common::LogText lines = common::LoadLog(log);
        const std::uint8_t* splice = data + 3 + imageSize;
        const std::size_t spliceSize = size - 3 - imageSize;
        std::size_t at = lines.Count();
        std::size_t drop = 0;
        common::LogText added;
        if (spliceSize >= 3) {
            at = (splice[0] | (splice[1] << 8)) % (lines.Count() + 1);
            drop = std::min<std::size_t>(splice[2] & 3, lines.Count() - at);
            added = common::LogText(Text(splice + 3, spliceSize - 3));
        }
        std::string text;
        AddLines(text, lines, 0, at);
        AddLines(text, added, 0, added.Count());
        AddLines(text, lines, at + drop, lines.Count());
        WriteText("input.log", text);
        const std::string dump = fuzzing::PathOf("input.xdi");
        if (!common::FileExists(dump)) WriteText("input.xdi", Text(data + 3, imageSize));
        if (mode & 4) {
            const auto bytes = common::InFile(dump).ReadAll();
            fuzzing::WriteInput("input.xdi", bytes.data(), bytes.size() / 2);
        }
    }
    if (mode & 2) {
        const auto bytes = common::InFile(fuzzing::PathOf("input.xdi")).ReadAll();
        fuzzing::WriteInput("input.dsk", bytes.data(), bytes.size());
        fuzzing::Remove("input.xdi");
    }

    fuzzing::Remove("input.fdi");
    const std::int64_t inputSize =
        common::FileSize(log) +
        std::max<std::int64_t>(
            common::FileSize(fuzzing::PathOf(mode & 2 ? "input.dsk" : "input.xdi")), 0);
    fuzzing::Window window;
    sectorscope::FormDropFiles(window, {log});
    if (window.updateDepth != 0) __builtin_trap();
    // A rebuild that did not finish leaves no image behind; one that did stays in bounds.
    const bool finished = window.LastLine() == fuzzing::PathOf("input.fdi");
    const auto imageSize = common::FileSize(fuzzing::PathOf("input.fdi"));
    if (!finished && imageSize >= 0) __builtin_trap();
    if (imageSize > 0 && std::uint64_t(imageSize) > sectorscope::OutputLimit(inputSize))
        __builtin_trap();
    return 0;
}
