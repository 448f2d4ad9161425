// The single entry of the analyser: a dropped (or named) file is checked,
// detected and handed to its format's analyser or rebuild.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "window_ops.h"

namespace sectorscope {

// Reading a report line past the report's end.
class LogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class DropOutcome {
    Ignored, // missing, a folder, or too small: nothing changed
    Handled, // ran to its normal end
    Stopped, // ended early after a line saying why (StopAnalysis, a broken log)
    Failed,  // ended by an error, shown with ShowError
};

// What became of a drop besides its report lines: the core fills it as it
// writes the report, the shells read it (the console tools' exit status).
struct DropResult {
    DropOutcome Outcome = DropOutcome::Ignored;
    std::string Detail; // why a file was ignored, or the error text
};

// The state of one handled drop, shared by the dispatcher and the analysers.
struct DropContext {
    explicit DropContext(WindowOps& window) : Window(window) {}

    WindowOps& Window;
    std::string FileName;
    std::array<std::uint8_t, 12> HeaderBytes{};
    bool DumpWanted = false;
    std::vector<std::vector<std::uint8_t>> SectorIds;
    std::vector<std::vector<std::uint8_t>> SortedSectorIds;
    std::vector<std::vector<std::int32_t>> SectorSizes;
    std::int32_t TrackIndex = 0;
    std::vector<std::vector<std::uint8_t>> SectorData;
    std::vector<std::uint8_t> SwapRow;
    std::uint8_t CurrentByte = 0;
    std::string LineText;
    std::int32_t RealDataSize = 0;
    std::int32_t ExpectedDataSize = 0;
    std::vector<std::string> LogLines;
    std::int32_t LogLineIndex = 0;
    // Rebuild only: a ".dsk" file lies beside the report.
    bool DskCompanionFound = false;
    DropResult Result;

    // The report line at LogLineIndex; past the end is a LogError.
    const std::string& LogLine(std::int32_t index) const;
    const std::string& CurrentLogLine() const { return LogLine(LogLineIndex); }
};

using Analyzer = std::function<void(DropContext&)>;

struct Analyzers {
    Analyzer FDI;
    Analyzer DSK;
    Analyzer TD0;
};

const Analyzers& DefaultAnalyzers();

inline constexpr std::int64_t MinimumImageSize = 34;

DropResult FormDropFiles(WindowOps& window, const std::vector<std::string>& FileNames,
                         const Analyzers& analyzers = DefaultAnalyzers());

} // namespace sectorscope
