// How long the Win32 window takes to show a long report: lines added in a bulk update and the
// view filled once, then the caret at the end. Prints milliseconds; run by hand under Wine or
// on Windows.
//
//   sectorscope_report_bench [LINES]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/win32/shell_kit.h"
#include "sectorscope/help_text.h"
#include "sectorscope/win32/form_main.h"

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    common::win32::InitControls();
    sectorscope::win32::TFormMain form(sectorscope::helptext);
    form.FormCreate({});
    ShowWindow(form.Handle(), SW_SHOW);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int round = 0; round < 5; ++round) {
        QueryPerformanceCounter(&start);
        form.BeginUpdate();
        form.ClearReport();
        for (int i = 0; i < lines; ++i)
            form.AddLine("   Sector: " + std::to_string(i % 9 + 1) +
                         "  C-#00  H-#00  R-#01  N-#02  Flags: 00000010  Size: 512");
        form.EndUpdate();
        form.MoveCaret(sectorscope::ReportEnd);
        UpdateWindow(form.Handle());
        QueryPerformanceCounter(&end);
        std::printf("%d lines shown in %.1f ms\n", lines,
                    1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    return 0;
}
