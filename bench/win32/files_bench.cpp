// The files list's first paint in the Win32 window on a disk of a thousand files: the
// catalogue handed to the pane and the list drawn, and the same with the catalogue read from
// the disk's bytes first. Prints milliseconds, the best of twenty; run by hand under Wine or on
// Windows. A disk of 1 000 files should show in under 50 ms.
//
//   sectorscope_files_bench FOLDER    (a folder to write the image in)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/win32/shell_kit.h"
#include "common/testing/win32_test.h"
#include "sectorscope/files/files.h"
#include "sectorscope/help_text.h"
#include "sectorscope/win32/form_main.h"
#include "tools/imagebuilder/fat12_disk.h"

namespace {

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sectorscope_files_bench FOLDER\n");
        return 64;
    }
    imagebuilder::FatDisk fat;
    fat.kilobytes = 1440;
    for (int folder = 0; folder < 10; ++folder) fat.folders.push_back("D" + std::to_string(folder));
    for (int i = 0; i < 1000; ++i)
        fat.files.emplace_back("D" + std::to_string(i / 100) + "/F" + std::to_string(i) + ".TXT",
                               imagebuilder::Bytes(1 + i % 7, 'x'));
    const std::string image = std::string(argv[1]) + "\\thousand.fdi";
    imagebuilder::WriteFile(image, imagebuilder::WrapFdi(imagebuilder::BuildFat12(fat), {}));

    common::win32::InitControls();
    sectorscope::win32::TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    const bool userChoice = form.Files().Visible();
    if (!userChoice) SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
    ShowWindow(form.Handle(), SW_SHOW);
    SetWindowPos(form.Handle(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageW(form.Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(win32test::MakeDrop({image})), 0);
    win32test::Pump(form.Handle());
    auto& pane = form.Files();
    const sectorscope::DiskModel& disk = form.Map().Disk();
    const auto volume = sectorscope::files::VolumeOf(disk);
    const auto catalogue = sectorscope::files::ReadCatalogue(volume, {});
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 40; ++round) {
        const bool read = round % 2 == 1;
        const double start = Now();
        if (read) {
            auto again = sectorscope::files::VolumeOf(disk);
            auto files = sectorscope::files::ReadCatalogue(again, {});
            pane.Show(std::move(again), std::move(files), image);
        } else {
            pane.Show(volume, catalogue, image);
        }
        RedrawWindow(pane.ListView, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        best[read ? 1 : 0] = std::min(best[read ? 1 : 0], Now() - start);
    }
    std::printf("%zu files: the list's first paint %.2f ms, with the catalogue read %.2f ms; "
                "%zu rows painted\n",
                pane.List().RowCount(), best[0], best[1], pane.ListControl().RowsPainted());
    if (!userChoice) SendMessageW(form.FilesShown, BM_CLICK, 0, 0);
    return pane.List().RowCount() == 1010 ? 0 : 1;
}
