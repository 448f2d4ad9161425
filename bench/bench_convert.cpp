// Converting a 720 KB Teledisk image (80 x 2 x 9 x 512, packed and plain) against
// analysing it: the conversion is the analysis with its sector data kept, the target
// made from them and written. Goal: under 1.5 times the analysis.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "sectorscope/convert/convert.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/td0.h"

namespace {

namespace fs = std::filesystem;

struct Disk {
    fs::path folder;
    std::string image;

    explicit Disk(bool packed) {
        imagebuilder::td0::Geometry geometry;
        geometry.cylinders = 80;
        geometry.heads = 2;
        geometry.sectors = 9;
        auto td0 = imagebuilder::td0::Regular(geometry);
        td0.Packed = packed;
        folder = fs::temp_directory_path() / (packed ? "bench-convert-td" : "bench-convert-TD");
        fs::create_directories(folder);
        image = (folder / "disk.td0").string();
        imagebuilder::WriteFile(image, imagebuilder::td0::Build(td0));
    }
    ~Disk() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Disk& ThePackedDisk() {
    static const Disk disk(true);
    return disk;
}

const Disk& ThePlainDisk() {
    static const Disk disk(false);
    return disk;
}

sectorscope::DropResult Analyse(const std::string& image, bool keepData, bool dump = false) {
    sectorscope::testing::RecordingWindow window;
    window.sectorDataWanted = keepData;
    window.dumpWanted = dump;
    return sectorscope::FormDropFiles(window, {image});
}

void Analysis(benchmark::State& state, const Disk& disk) {
    for (auto _ : state) benchmark::DoNotOptimize(Analyse(disk.image, false));
}

// For comparison: the analysis writing its dump, a file of the same bytes as a raw image.
void AnalysisWithDump(benchmark::State& state, const Disk& disk) {
    for (auto _ : state) benchmark::DoNotOptimize(Analyse(disk.image, false, true));
}

void Conversion(benchmark::State& state, const Disk& disk, sectorscope::convert::Target target) {
    const std::string name = (disk.folder / "disk.out").string();
    for (auto _ : state) {
        const auto drop = Analyse(disk.image, true);
        const auto result = sectorscope::convert::ConvertDrop(disk.image, drop, target, name);
        if (result.Written.empty()) std::abort();
        // Each run writes a new target, as a first conversion does.
        state.PauseTiming();
        fs::remove(name);
        state.ResumeTiming();
    }
}

void BM_AnalyseTD0Packed720K(benchmark::State& state) {
    Analysis(state, ThePackedDisk());
}
BENCHMARK(BM_AnalyseTD0Packed720K)->Unit(benchmark::kMillisecond);

void BM_AnalyseTD0Packed720KWithDump(benchmark::State& state) {
    AnalysisWithDump(state, ThePackedDisk());
}
BENCHMARK(BM_AnalyseTD0Packed720KWithDump)->Unit(benchmark::kMillisecond);

void BM_ConvertTD0Packed720KToEdsk(benchmark::State& state) {
    Conversion(state, ThePackedDisk(), sectorscope::convert::Target::Edsk);
}
BENCHMARK(BM_ConvertTD0Packed720KToEdsk)->Unit(benchmark::kMillisecond);

void BM_ConvertTD0Packed720KToRaw(benchmark::State& state) {
    Conversion(state, ThePackedDisk(), sectorscope::convert::Target::Raw);
}
BENCHMARK(BM_ConvertTD0Packed720KToRaw)->Unit(benchmark::kMillisecond);

void BM_AnalyseTD0Plain720K(benchmark::State& state) {
    Analysis(state, ThePlainDisk());
}
BENCHMARK(BM_AnalyseTD0Plain720K)->Unit(benchmark::kMillisecond);

void BM_AnalyseTD0Plain720KWithDump(benchmark::State& state) {
    AnalysisWithDump(state, ThePlainDisk());
}
BENCHMARK(BM_AnalyseTD0Plain720KWithDump)->Unit(benchmark::kMillisecond);

void BM_ConvertTD0Plain720KToEdsk(benchmark::State& state) {
    Conversion(state, ThePlainDisk(), sectorscope::convert::Target::Edsk);
}
BENCHMARK(BM_ConvertTD0Plain720KToEdsk)->Unit(benchmark::kMillisecond);

void BM_ConvertTD0Plain720KToRaw(benchmark::State& state) {
    Conversion(state, ThePlainDisk(), sectorscope::convert::Target::Raw);
}
BENCHMARK(BM_ConvertTD0Plain720KToRaw)->Unit(benchmark::kMillisecond);

void BM_ConvertTD0Plain720KToFdi(benchmark::State& state) {
    Conversion(state, ThePlainDisk(), sectorscope::convert::Target::Fdi);
}
BENCHMARK(BM_ConvertTD0Plain720KToFdi)->Unit(benchmark::kMillisecond);

} // namespace
