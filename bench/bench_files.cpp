// What --files adds to a console run over a 720 KB disk: a FAT12 disk nearly full of files
// (120 in the root and a folder, 660 KB), in an FDI image and a packed Teledisk image. The
// report goes to a null stream, as the catalogue does; --extract writes into a real folder.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "common/files/listing.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/cli/console_run.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/files/files.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/fat12_disk.h"

namespace {

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct FilesBenchImages {
    common::testing::DiskFolder folder;
    std::string fdi;
    std::string td0;
};

FilesBenchImages& Images() {
    static FilesBenchImages made;
    if (made.fdi.empty()) {
        imagebuilder::FatDisk disk;
        disk.kilobytes = 720;
        disk.label = "BENCH";
        disk.folders = {"DATA"};
        for (int i = 0; i < 100; ++i)
            disk.files.emplace_back("FILE" + std::to_string(i) + ".BIN",
                                    imagebuilder::Bytes(5500, static_cast<std::uint8_t>(i)),
                                    std::string(), i % 10 == 0);
        for (int i = 0; i < 20; ++i)
            disk.files.emplace_back("DATA/PART" + std::to_string(i) + ".DAT",
                                    imagebuilder::Bytes(5000, static_cast<std::uint8_t>(i)));
        const auto plain = imagebuilder::BuildFat12(disk);
        made.fdi = made.folder.File("disk.fdi");
        made.td0 = made.folder.File("disk.td0");
        imagebuilder::WriteFile(made.fdi, imagebuilder::WrapFdi(plain, {}));
        imagebuilder::WriteFile(made.td0, imagebuilder::WrapTd0(plain, {}, true));
    }
    return made;
}

// arg 0: the FDI image, 1: the Teledisk one; arg 1: the report alone, or with -l -d (the log
// and dump replaced each time, waiting for the medium as they do); arg 2: 0 the analysis
// alone, 1 with --files, 2 with --extract (into the same folder each time: the files are
// replaced, without waiting for the medium).
void FilesRun(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? Images().fdi : Images().td0;
    sectorscope::cli::RunOptions options;
    options.Log = options.Dump = state.range(1) != 0;
    options.Files = state.range(2) != 0;
    if (state.range(2) == 2) options.ExtractFolder = Images().folder.File("extracted");
    NullBuffer nothing;
    std::ostream out(&nothing);
    for (auto _ : state) sectorscope::cli::Run(options, {name}, out, out);
}
BENCHMARK(FilesRun)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"td0", "ld", "files"})
    ->Unit(benchmark::kMillisecond);

// Where the time --files adds goes, image by image (arg: 0 FDI, 1 Teledisk): the analysis
// keeping every sector's bytes (reported for a window without the report's lines), and the
// catalogue alone over a model that has them: volume, file system, listing.
void AnalysisKeepingData(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? Images().fdi : Images().td0;
    for (auto _ : state) {
        sectorscope::testing::RecordingWindow window;
        window.sectorDataWanted = state.range(1) != 0;
        benchmark::DoNotOptimize(sectorscope::FormDropFiles(window, {name}));
    }
}
BENCHMARK(AnalysisKeepingData)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"td0", "data"})
    ->Unit(benchmark::kMillisecond);

void CatalogueAlone(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? Images().fdi : Images().td0;
    sectorscope::testing::RecordingWindow window;
    window.sectorDataWanted = true;
    const auto result = sectorscope::FormDropFiles(window, {name});
    std::size_t files = 0;
    for (auto _ : state) {
        const auto volume = sectorscope::files::VolumeOf(result.Disk);
        const auto catalogue = sectorscope::files::ReadCatalogue(volume, {});
        benchmark::DoNotOptimize(common::files::CatalogueLines(volume, catalogue));
        files = catalogue.Files.size();
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(CatalogueAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
