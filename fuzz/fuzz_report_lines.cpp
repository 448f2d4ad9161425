// Loading a saved report: line splitting must keep every byte of every line.
#include "common/report_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = common::SplitLines(text);
    std::size_t kept = 0;
    for (const auto& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        kept += line.size();
    }
    std::size_t content = 0;
    for (char c : text) content += c != '\r' && c != '\n';
    if (kept != content) __builtin_trap();

    const fuzzing::Run run;
    const auto path = fuzzing::WriteInput("report.log", data, size);
    if (common::LoadLines(path) != lines) __builtin_trap();
    return 0;
}
