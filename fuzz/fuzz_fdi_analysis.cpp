// Any bytes analysed as an FDI image, with dump and log as the first byte says.
// The dump, when written, must hold exactly the data size the report agreed on.
#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/fdi/fdi_analysis.h"
#include "sectorscope/report/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const fuzzing::Run run;

    // Most inputs keep the signature so the fuzzer spends its time past it.
    std::string bytes = (mode & 1) ? std::string() : std::string("FDI");
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = fuzzing::WriteInput(
        "input.fdi", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());

    fuzzing::Window window;
    window.dumpWanted = mode & 2;
    window.logWanted = mode & 4;
    sectorscope::DropContext context(window);
    context.FileName = path;
    sectorscope::AnalyzeFDI(context);
    if (window.updateDepth != 0) __builtin_trap();

    const std::string dump = fuzzing::PathOf("input.xdi");
    if (common::FileExists(dump)) {
        const auto& report = window.Report();
        std::size_t equal = 1;
        while (equal < report.Count() && report.Line(equal) != "Data Sizes are equal. OK.") ++equal;
        if (equal >= report.Count()) __builtin_trap();
        // The line before the verdict: the sum of the sector lengths.
        const std::int64_t sectorsSize =
            static_cast<std::uint32_t>(sectorscope::HexToInt(report.Line(equal - 1)));
        if (common::FileSize(dump) != sectorsSize) __builtin_trap();
    }
    return 0;
}
