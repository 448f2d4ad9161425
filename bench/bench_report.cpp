// Memory of a long report as the window keeps it: a Teledisk report of
// millions of sector lines, the peak growth of the resident size against the
// report's bytes (as saved, with CR LF), next to a string per line as before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/report_text.h"

namespace {

// Resident size in KB (VmRSS) or its peak since the last reset (VmHWM); -1 off Linux.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

// One sector line per call, as the Teledisk analysis writes them.
struct SectorLines {
    int n = 0;
    char text[64];
    std::string_view Next() {
        const int length = std::snprintf(text, sizeof text,
                                         "C-#%02X H-#%02X S-#%02X SecLen-#000200 Data Type: Real",
                                         n / 18 % 256, n / 9 % 2, n % 9 + 1);
        ++n;
        return {text, static_cast<std::size_t>(length)};
    }
};

void AddTo(common::ReportBuffer& report, std::string_view line) {
    report.Add(line);
}
void AddTo(std::vector<std::string>& report, std::string_view line) {
    report.emplace_back(line);
}

template <class Report> void BM_ReportMemory(benchmark::State& state) {
    const auto count = state.range(0);
    double bytes = 0, peakKb = 0;
    const bool measured = ResetPeak();
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        {
            Report report;
            SectorLines lines;
            bytes = 0;
            for (std::int64_t i = 0; i < count; ++i) {
                const auto line = lines.Next();
                AddTo(report, line);
                bytes += static_cast<double>(line.size() + 2);
            }
            benchmark::DoNotOptimize(report);
            peakKb = static_cast<double>(StatusKb("VmHWM:") - before);
        }
    }
    state.counters["report MB"] = bytes / 1e6;
    if (measured) {
        state.counters["peak MB"] = peakKb * 1024 / 1e6;
        state.counters["peak/bytes"] = peakKb * 1024 / bytes;
    }
}
BENCHMARK(BM_ReportMemory<common::ReportBuffer>)
    ->Name("BM_ReportMemory/ReportBuffer")
    ->Arg(4'800'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportMemory<std::vector<std::string>>)
    ->Name("BM_ReportMemory/StringPerLine")
    ->Arg(4'800'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
