// How fast a long report reaches the window's view, with and without a bulk
// update, and until it is painted on a shown window.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/qt/files_pane.h"
#include "form_main.h"
#include "map_pane.h"
#include "sectorscope/files/files.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "sectorscope/testing/stand_in_formats.h"
#include "tools/imagebuilder/generators.h"

namespace {

std::vector<std::string> ReportLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("   Sector: " + std::to_string(i % 9 + 1) +
                        "  C-#00  H-#00  R-#01  N-#02  Flags: 00000010  Size: 512");
    return lines;
}

void AddReport(sectorscope::app::TFormMain& form, const std::vector<std::string>& lines,
               bool bulk) {
    form.ClearReport();
    if (bulk) form.BeginUpdate();
    for (const auto& line : lines) form.AddLine(line);
    if (bulk) form.EndUpdate();
}

void BM_ReportInBulkUpdate(benchmark::State& state) {
    const auto lines = ReportLines(static_cast<int>(state.range(0)));
    sectorscope::app::TFormMain form;
    for (auto _ : state) AddReport(form, lines, true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportInBulkUpdate)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReportLineByLine(benchmark::State& state) {
    const auto lines = ReportLines(static_cast<int>(state.range(0)));
    sectorscope::app::TFormMain form;
    for (auto _ : state) AddReport(form, lines, false);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportLineByLine)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole way to the screen: lines added, caret at the end, window painted.
void BM_ReportShownAndPainted(benchmark::State& state) {
    const auto lines = ReportLines(static_cast<int>(state.range(0)));
    sectorscope::app::TFormMain form;
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        AddReport(form, lines, true);
        form.MoveCaret(form.Report().TextLength());
        form.repaint();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportShownAndPainted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A drop whose analyser adds its lines one by one, without a bulk update of its own.
void BM_DropAddingLineByLine(benchmark::State& state) {
    static std::vector<std::string> lines;
    lines = ReportLines(static_cast<int>(state.range(0)));
    static const auto formats = sectorscope::testing::StandInFormats(
        [](sectorscope::DropContext& context) {
            context.Window.ClearReport();
            for (const auto& line : lines) context.Window.AddLine(line);
        },
        {}, {});
    const auto image = std::filesystem::temp_directory_path() / "sectorscope-bench.fdi";
    {
        common::SafeOutFile out(common::FromPath(image));
        out.Write(std::string("FDI") + std::string(61, '\0'));
        out.Commit();
    }
    sectorscope::app::TFormMain form(formats);
    for (auto _ : state) form.ShowDrop({common::FromPath(image)});
    std::filesystem::remove(image);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DropAddingLineByLine)->Arg(10000)->Unit(benchmark::kMillisecond);

// A Teledisk image of 917 cylinders, 2 sides, 18 sectors: 33 012 sectors.
std::string WriteLargeTeledisk() {
    const auto image = std::filesystem::temp_directory_path() / "sectorscope-bench-map.td0";
    const auto* td0 = imagebuilder::FindGenerator("td0");
    imagebuilder::WriteFile(common::FromPath(image),
                            td0->build(imagebuilder::Params(
                                {{"cylinders", "917"}, {"heads", "2"}, {"sectors", "18"}})));
    return common::FromPath(image);
}

// A whole drop of that image on a shown window until it is painted: with the map pane (1) and
// without it (0), the window as large either way. The pane should add under a tenth.
void BM_DropWithMap(benchmark::State& state) {
    const std::string image = WriteLargeTeledisk();
    sectorscope::app::TFormMain form;
    form.SetMapShown(state.range(0) != 0);
    form.resize(1000, 600);
    form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        form.DropFiles({image});
        form.repaint();
        QApplication::processEvents();
    }
    if (form.MapPane1->Disk().Sectors().size() != 33012) state.SkipWithError("not mapped");
    std::filesystem::remove(image);
}
BENCHMARK(BM_DropWithMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From the report's end to the map on screen: the model handed over, laid out and painted.
void BM_MapShownAfterReport(benchmark::State& state) {
    const std::string image = WriteLargeTeledisk();
    sectorscope::app::TFormMain form;
    form.SetMapShown(true);
    form.show();
    form.DropFiles({image});
    QApplication::processEvents();
    const sectorscope::DiskModel disk = form.MapPane1->Disk();
    for (auto _ : state) {
        form.MapPane1->SetDisk(disk);
        form.MapPane1->repaint();
    }
    std::filesystem::remove(image);
}
BENCHMARK(BM_MapShownAfterReport)->Unit(benchmark::kMillisecond);

// A 1.44 MB FAT12 disk in an FDI image with a thousand files in ten folders.
std::string WriteThousandFiles() {
    imagebuilder::FatDisk fat;
    fat.kilobytes = 1440;
    for (int folder = 0; folder < 10; ++folder) fat.folders.push_back("D" + std::to_string(folder));
    for (int i = 0; i < 1000; ++i)
        fat.files.emplace_back("D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".TXT",
                               imagebuilder::Bytes(1 + i % 7, 'x'));
    const auto image = std::filesystem::temp_directory_path() / "sectorscope-bench-files.fdi";
    imagebuilder::WriteFile(common::FromPath(image),
                            imagebuilder::WrapFdi(imagebuilder::BuildFat12(fat), {}));
    return common::FromPath(image);
}

// The list's first paint on that disk: the catalogue handed to the pane (1: read from the
// disk's bytes first) and the pane painted. A disk of 1 000 files should show in under 50 ms.
void BM_FilesListFirstPaint(benchmark::State& state) {
    const std::string image = WriteThousandFiles();
    sectorscope::app::TFormMain form;
    form.SetFilesShown(true);
    form.resize(1000, 700);
    form.show();
    form.DropFiles({image});
    QApplication::processEvents();
    const sectorscope::DiskModel& disk = form.MapPane1->Disk();
    auto* pane = form.FilesPane1;
    const auto volume = sectorscope::files::VolumeOf(disk);
    const auto catalogue = sectorscope::files::ReadCatalogue(volume, {});
    for (auto _ : state) {
        if (state.range(0) != 0) {
            auto read = sectorscope::files::VolumeOf(disk);
            auto files = sectorscope::files::ReadCatalogue(read, {});
            pane->Show(std::move(read), std::move(files), image);
        } else {
            pane->Show(volume, catalogue, image);
        }
        pane->repaint();
    }
    if (pane->List().RowCount() != 1010) state.SkipWithError("not listed");
    state.counters["rows painted"] = double(pane->View->RowsPainted());
    std::filesystem::remove(image);
}
BENCHMARK(BM_FilesListFirstPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
