// How long the Win32 window takes to show a long report: lines added in a bulk update and the
// view filled once, then the caret at the end. Prints milliseconds, in all and of them the view's
// part, and the processor time of the whole (on a busy machine the truer figure); run by hand
// under Wine (with a display) or on Windows.
//
//   sectorscope_report_bench [LINES]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/win32/shell_kit.h"
#include "sectorscope/help_text.h"
#include "sectorscope/win32/form_main.h"

namespace {

// User and kernel time of this thread, in 100 ns units.
std::int64_t ThreadTime() {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    common::win32::InitControls();
    sectorscope::win32::TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    LARGE_INTEGER frequency, start, added, end;
    QueryPerformanceFrequency(&frequency);
    const auto milliseconds = [&](LARGE_INTEGER from, LARGE_INTEGER to) {
        return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    };
    for (int round = 0; round < 5; ++round) {
        const std::int64_t processorStart = ThreadTime();
        QueryPerformanceCounter(&start);
        form.BeginUpdate();
        form.ClearReport();
        for (int i = 0; i < lines; ++i)
            form.AddLine("   Sector: " + std::to_string(i % 9 + 1) +
                         "  C-#00  H-#00  R-#01  N-#02  Flags: 00000010  Size: 512");
        QueryPerformanceCounter(&added);
        form.EndUpdate();
        form.MoveCaret(sectorscope::ReportEnd);
        UpdateWindow(form.Handle());
        QueryPerformanceCounter(&end);
        const double processor = static_cast<double>(ThreadTime() - processorStart) / 1e4;
        std::printf("%d lines shown in %.1f ms (the view: %.1f ms; processor time %.1f ms)\n",
                    lines, milliseconds(start, end), milliseconds(added, end), processor);
    }
    return 0;
}
