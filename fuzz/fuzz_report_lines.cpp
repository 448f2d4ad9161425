// Loading a saved report: line splitting must keep every byte of every line.
#include <cstring>

#include "common/report_text.h"
#include "fuzz_support.h"

namespace {

// How often `c` occurs in the bytes.
std::size_t Occurrences(std::string_view bytes, char c) {
    std::size_t count = 0;
    const char* const end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at < end; ++at, ++count) {
        at = static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
        if (!at) break;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = common::SplitLines(text);
    std::size_t kept = 0;
    for (const auto& line : lines) {
        if (Occurrences(line, '\r') || Occurrences(line, '\n')) __builtin_trap();
        kept += line.size();
    }
    if (kept != size - Occurrences(text, '\r') - Occurrences(text, '\n')) __builtin_trap();

    const fuzzing::Run run;
    const auto path = fuzzing::WriteInput("report.log", data, size);
    if (common::LoadLines(path) != lines) __builtin_trap();
    const common::LogText log = common::LoadLog(path);
    if (log.Count() != lines.size()) __builtin_trap();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (log.Line(i) != lines[i]) __builtin_trap();
    return 0;
}
