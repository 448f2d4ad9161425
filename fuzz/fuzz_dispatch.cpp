// Any bytes, dropped as an image or as a report, with either output box ticked;
// the disk found is drawn, and every sector must have its cell.
#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/map/disk_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    static const char* const names[] = {"input.fdi", "input.td0", "input.dsk", "input.log"};
    const std::string name = names[mode & 3];
    const fuzzing::Run run;
    const std::string path = fuzzing::WriteInput(name, data + 1, size - 1);
    if ((mode & 3) == 3 && (mode & 4)) fuzzing::WriteInput("input.xdi", data + 1, (size - 1) / 2);

    fuzzing::Window window;
    window.dumpWanted = mode & 8;
    window.logWanted = mode & 16;
    const auto result = sectorscope::FormDropFiles(window, {path});
    if (window.updateDepth != 0) __builtin_trap();
    const auto& disk = result.Disk;
    const auto layout = sectorscope::map::LayOut(disk);
    if (layout.SectorCells.size() != disk.Sectors().size()) __builtin_trap();
    for (const auto& cell : layout.SectorCells)
        if (cell.Height < 1 || cell.Y + cell.Height > layout.Height) __builtin_trap();
    if (sectorscope::map::RenderSvg(disk).find("</svg>") == std::string::npos) __builtin_trap();
    return 0;
}
