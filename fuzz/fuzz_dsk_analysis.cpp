// Any bytes behind a DSK or EDSK signature, analysed with or without dump and log.
// The dump never grows past its limit and the report stays within what the file can claim.
#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/dsk/dsk_analysis.h"
#include "sectorscope/report/analysis_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    // A plain image's signature goes on as the fuzz bytes say after its 8 bytes.
    std::string image = mode & 1 ? "EXTENDED CPC" : "MV - CPC";
    image.append(reinterpret_cast<const char*>(data + 1), size - 1);
    if (image.size() < 34) image.resize(34, '\0');
    const fuzzing::Run run;
    const std::string path = fuzzing::WriteInput(
        "dsk.dsk", reinterpret_cast<const std::uint8_t*>(image.data()), image.size());

    fuzzing::Window window;
    window.dumpWanted = mode & 2;
    window.logWanted = mode & 4;
    sectorscope::FormDropFiles(window, {path});
    if (window.updateDepth != 0) __builtin_trap();
    const auto dumpSize = common::FileSize(fuzzing::PathOf("dsk.xdi"));
    if (dumpSize > 0 &&
        static_cast<std::uint64_t>(dumpSize) > sectorscope::OutputLimit(std::int64_t(image.size())))
        __builtin_trap();
    if (!(mode & 2) && dumpSize >= 0) __builtin_trap();
    return 0;
}
