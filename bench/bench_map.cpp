// The disk map: the model's memory on a 33 000-sector Teledisk image, and what
// --map adds to a console run with -l -d (the report to a null stream, the
// log, dump and map to a real folder).
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "common/testing/temp_folder.h"
#include "sectorscope/cli/console_run.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/td0.h"

namespace {

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct MapBenchFiles {
    common::testing::DiskFolder folder;
    std::string fdi;
    std::string td0;
};

// A 1.44 MB FDI image and a Teledisk image of 170 x 2 x 99 sectors (33 660).
MapBenchFiles& Files() {
    static MapBenchFiles made;
    if (made.fdi.empty()) {
        made.fdi = made.folder.File("disk.fdi");
        imagebuilder::WriteFile(
            made.fdi, imagebuilder::BuildFdiFromParams(imagebuilder::Params({{"cylinders", "80"},
                                                                             {"heads", "2"},
                                                                             {"sectors", "18"},
                                                                             {"n", "2"},
                                                                             {"flags", "4"}})));
        imagebuilder::td0::Geometry geometry;
        // R 0x65 would end a track: 99 sectors at most.
        geometry.cylinders = 170;
        geometry.heads = 2;
        geometry.sectors = 99;
        geometry.N = 0;
        made.td0 = made.folder.File("many.td0");
        imagebuilder::WriteFile(made.td0,
                                imagebuilder::td0::Build(imagebuilder::td0::Regular(geometry)));
    }
    return made;
}

void TelediskModelMemory(benchmark::State& state) {
    const std::string name = Files().td0;
    std::size_t bytes = 0, sectors = 0;
    for (auto _ : state) {
        sectorscope::testing::RecordingWindow window;
        const auto result = sectorscope::FormDropFiles(window, {name});
        bytes = result.Disk.MemoryBytes();
        sectors = result.Disk.Sectors().size();
    }
    state.counters["sectors"] = static_cast<double>(sectors);
    state.counters["model_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_sector"] = static_cast<double>(bytes) / static_cast<double>(sectors);
}
BENCHMARK(TelediskModelMemory)->Unit(benchmark::kMillisecond);

// arg 0: the FDI image, 1: the Teledisk one; arg 1: 0 without --map, 1 with it over the
// map of the run before, 2 with it where there was none (removed before each run, untimed).
void ConsoleRun(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? Files().fdi : Files().td0;
    const std::string map = common::ChangeFileExt(name, ".svg");
    sectorscope::cli::RunOptions options;
    options.Log = true;
    options.Dump = true;
    options.Map = state.range(1) != 0;
    NullBuffer nothing;
    std::ostream out(&nothing);
    for (auto _ : state) {
        if (state.range(1) == 2) {
            state.PauseTiming();
            common::testing::RemoveFile(map);
            state.ResumeTiming();
        }
        sectorscope::cli::Run(options, {name}, out, out);
    }
}
BENCHMARK(ConsoleRun)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"td0", "map"})
    ->Unit(benchmark::kMillisecond);

// arg: the FDI image (2 880 sectors) or the Teledisk one (33 660).
void RenderSvg(benchmark::State& state) {
    sectorscope::testing::RecordingWindow window;
    const auto result =
        sectorscope::FormDropFiles(window, {state.range(0) == 0 ? Files().fdi : Files().td0});
    std::size_t size = 0;
    for (auto _ : state) size = sectorscope::map::RenderSvg(result.Disk).size();
    state.counters["svg_bytes"] = static_cast<double>(size);
}
BENCHMARK(RenderSvg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
