// DSK analysis with dump and log, and the rebuild from them, against a plain copy
// of the same image.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/dsk.h"

namespace {

using imagebuilder::Params;

struct Fixture {
    common::testing::DiskFolder folder;
    std::string image, log, copy;

    explicit Fixture(bool extended) {
        const Params params = extended
                                  ? Params({{"tracks", "80"}, {"sides", "2"}, {"first", "1"}})
                                  : Params(std::map<std::string, std::string>{{"tracks", "40"}});
        const auto bytes =
            extended ? imagebuilder::BuildEdsk(params) : imagebuilder::BuildDsk(params);
        image = folder.File("disk.dsk");
        log = folder.File("disk.log");
        copy = folder.File("copy.dsk");
        imagebuilder::WriteFile(image, bytes);
    }

    void Analyse() const {
        sectorscope::testing::RecordingWindow window;
        window.dumpWanted = window.logWanted = true;
        sectorscope::FormDropFiles(window, {image});
    }
};

void CopyImage(benchmark::State& state, bool extended) {
    Fixture fixture(extended);
    for (auto _ : state)
        std::filesystem::copy_file(common::ToPath(fixture.image), common::ToPath(fixture.copy),
                                   std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(state.iterations() * common::FileSize(fixture.image));
}

// The same copy through our own file layer: read whole, written to a temporary and renamed.
void CopyThroughFileLayer(benchmark::State& state, bool extended) {
    Fixture fixture(extended);
    for (auto _ : state) {
        common::InFile source(fixture.image);
        common::SafeOutFile target(fixture.copy, {fixture.image});
        target.Write(source.ReadAll());
        target.Commit();
    }
    state.SetBytesProcessed(state.iterations() * common::FileSize(fixture.image));
}

void AnalyseImage(benchmark::State& state, bool extended) {
    Fixture fixture(extended);
    for (auto _ : state) fixture.Analyse();
    state.SetBytesProcessed(state.iterations() * common::FileSize(fixture.image));
}

void RebuildImage(benchmark::State& state, bool extended) {
    Fixture fixture(extended);
    fixture.Analyse();
    const auto size = common::FileSize(fixture.image);
    for (auto _ : state) {
        sectorscope::testing::RecordingWindow window;
        sectorscope::FormDropFiles(window, {fixture.log});
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK_CAPTURE(CopyImage, dsk_40x1x9x512, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(CopyThroughFileLayer, dsk_40x1x9x512, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(AnalyseImage, dsk_40x1x9x512, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RebuildImage, dsk_40x1x9x512, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CopyImage, edsk_80x2x9x512, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(CopyThroughFileLayer, edsk_80x2x9x512, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(AnalyseImage, edsk_80x2x9x512, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(RebuildImage, edsk_80x2x9x512, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
