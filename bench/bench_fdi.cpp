// FDI analysis (with dump and log) and rebuild of double-sided 80-cylinder
// images, next to a plain copy of the same image file as the yardstick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

#include "common/file_layer.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/fdi.h"

namespace {

struct FdiBenchFiles {
    common::testing::DiskFolder folder;
    std::string image;
    std::string log;
    std::int64_t imageSize = 0;
};

// One folder per geometry, made once: the image, and its log and dump.
FdiBenchFiles& Files(int sectors) {
    static std::map<int, std::unique_ptr<FdiBenchFiles>> made;
    auto& files = made[sectors];
    if (!files) {
        files = std::make_unique<FdiBenchFiles>();
        files->image = files->folder.File("disk.fdi");
        files->log = files->folder.File("disk.log");
        const auto bytes = imagebuilder::BuildFdiFromParams(
            imagebuilder::Params({{"cylinders", "80"},
                                  {"heads", "2"},
                                  {"sectors", std::to_string(sectors)},
                                  {"n", "2"},
                                  {"interleave", "2"},
                                  {"comment", "benchmark"}}));
        imagebuilder::WriteFile(files->image, bytes);
        files->imageSize = static_cast<std::int64_t>(bytes.size());
        sectorscope::testing::RecordingWindow window;
        window.dumpWanted = window.logWanted = true;
        sectorscope::FormDropFiles(window, {files->image});
    }
    return *files;
}

void Drop(benchmark::State& state, const std::string& fileName, bool outputs) {
    sectorscope::testing::RecordingWindow window;
    window.dumpWanted = window.logWanted = outputs;
    const auto result = sectorscope::FormDropFiles(window, {fileName});
    if (result.Outcome != sectorscope::DropOutcome::Handled) state.SkipWithError("drop failed");
}

void BM_FdiCopyImageFile(benchmark::State& state) {
    auto& files = Files(static_cast<int>(state.range(0)));
    const auto from = common::ToPath(files.image);
    const auto to = common::ToPath(files.folder.File("copy.fdi"));
    for (auto _ : state)
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * files.imageSize);
}

void BM_FdiAnalysisWithDumpAndLog(benchmark::State& state) {
    auto& files = Files(static_cast<int>(state.range(0)));
    for (auto _ : state) Drop(state, files.image, true);
    state.SetBytesProcessed(state.iterations() * files.imageSize);
}

void BM_FdiRebuildFromLog(benchmark::State& state) {
    auto& files = Files(static_cast<int>(state.range(0)));
    for (auto _ : state) Drop(state, files.log, false);
    state.SetBytesProcessed(state.iterations() * files.imageSize);
}

} // namespace

BENCHMARK(BM_FdiCopyImageFile)->Arg(18)->Arg(36)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FdiAnalysisWithDumpAndLog)->Arg(18)->Arg(36)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FdiRebuildFromLog)->Arg(18)->Arg(36)->Unit(benchmark::kMicrosecond);
