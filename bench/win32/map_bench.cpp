// How much the disk map adds to a drop in the Win32 window: a Teledisk image of 170 x 2 x 99
// sectors (33 660) dropped with the map hidden and shown, the window drawn each time. The
// difference is what the map takes after the report's end (its layout and its first picture).
// Prints milliseconds, the best of five; run by hand under Wine (with a display) or on Windows.
//
//   sectorscope_map_bench FOLDER    (a folder to write the image in)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/win32/shell_kit.h"
#include "common/testing/win32_test.h"
#include "sectorscope/help_text.h"
#include "sectorscope/map/disk_map.h"
#include "sectorscope/win32/form_main.h"
#include "tools/imagebuilder/td0.h"

namespace {

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// User and kernel time of this thread, in milliseconds: on a shared machine the truer figure.
double ThreadMilliseconds() {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return static_cast<double>(static_cast<std::int64_t>(time.dwHighDateTime) << 32 |
                                   time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4;
}

bool Shown(const sectorscope::win32::TFormMain& form) {
    return SendMessageW(form.MapShown, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sectorscope_map_bench FOLDER\n");
        return 64;
    }
    const std::string image = std::string(argv[1]) + "\\many.td0";
    imagebuilder::td0::Geometry geometry;
    geometry.cylinders = 170;
    geometry.heads = 2;
    geometry.sectors = 99;
    geometry.N = 0;
    imagebuilder::WriteFile(image, imagebuilder::td0::Build(imagebuilder::td0::Regular(geometry)));

    common::win32::InitControls();
    sectorscope::win32::TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    const bool userChoice = Shown(form);
    double best[2] = {1e9, 1e9}, processor[2] = {1e9, 1e9};
    for (int round = 0; round < 10; ++round) {
        // Hidden and shown by turns, so that a busy moment spoils both alike.
        const bool wanted = round % 2 == 1;
        if (Shown(form) != wanted) {
            SendMessageW(form.MapShown, BM_CLICK, 0, 0);
            win32test::Pump(form.Handle());
        }
        // The same size both ways: a wider progress bar alone costs a drop time under Wine.
        SetWindowPos(form.Handle(), nullptr, 0, 0, 1000, 500, SWP_NOMOVE | SWP_NOZORDER);
        win32test::Pump(form.Handle());
        const double start = Now(), processorStart = ThreadMilliseconds();
        SendMessageW(form.Handle(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(win32test::MakeDrop({image})), 0);
        UpdateWindow(form.Handle());
        RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        best[wanted ? 1 : 0] = std::min(best[wanted ? 1 : 0], Now() - start);
        processor[wanted ? 1 : 0] =
            std::min(processor[wanted ? 1 : 0], ThreadMilliseconds() - processorStart);
    }
    // The map alone drawn anew: the window one pixel narrower, the pane's picture redrawn.
    RECT frame{};
    GetWindowRect(form.Handle(), &frame);
    double repaint = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double start = Now();
        SetWindowPos(form.Handle(), nullptr, 0, 0, frame.right - frame.left - (round % 2),
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        UpdateWindow(form.MapView);
        repaint = std::min(repaint, Now() - start);
    }
    const double layoutStart = Now();
    const auto layout = sectorscope::map::LayOut(form.Map().Disk());
    const double layoutTime = Now() - layoutStart;
    std::printf("%zu sectors: drop and drawing %.1f ms with the map hidden, %.1f ms shown "
                "(+%.1f ms, %.1f %%); processor time %.1f and %.1f ms (+%.1f %%); "
                "the map drawn anew %.1f ms; layout alone %.1f ms\n",
                form.Map().Disk().Sectors().size(), best[0], best[1], best[1] - best[0],
                100.0 * (best[1] - best[0]) / best[0], processor[0], processor[1],
                100.0 * (processor[1] - processor[0]) / processor[0], repaint, layoutTime);
    if (Shown(form) != userChoice) SendMessageW(form.MapShown, BM_CLICK, 0, 0);
    return layout.SectorCells.empty() ? 1 : 0;
}
