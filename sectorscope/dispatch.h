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

// The state of one handled drop: FormDropFiles creates it, hands it by
// reference to the one analysis or rebuild it chooses, and returns its Result.
// What a single step works with stays in that step.
struct DropContext {
    explicit DropContext(WindowOps& window) : Window(window) {}

    // Every report line, message and progress step goes through it.
    WindowOps& Window;
    // The name as dropped. The dispatcher sets it; every step reads it.
    std::string FileName;
    // The file's first bytes. The dispatcher reads them and looks them up in
    // the formats; the analyses read the file again on their own.
    std::array<std::uint8_t, 12> HeaderBytes{};
    // The dump check box, taken as an analysis starts (TakeDumpChoice). The
    // analysis fills the sector lists only when it is set; FinishAnalysis
    // writes the dump only when it is set.
    bool DumpWanted = false;
    // Per track by track index: sector IDs and data lengths, in file order.
    // An analysis fills them as it walks the tracks and its dump writer reads
    // them, leaving each track's IDs in dump order. A rebuild fills them from
    // the log and its put-data step reads them.
    std::vector<std::vector<std::uint8_t>> SectorIds;
    std::vector<std::vector<std::int32_t>> SectorSizes;
    // Rebuild only: the report's lines and the index of the next one to read.
    // The dispatcher loads them and points at line 1 (the detection line);
    // the rebuild reads on from there.
    std::vector<std::string> LogLines;
    std::int32_t LogLineIndex = 0;
    // Rebuild only: a ".dsk" file lies beside the report. The dispatcher sets
    // it; the FDI rebuild then reads the sector data from there, not the dump.
    bool DskCompanionFound = false;
    // FormDropFiles sets Handled before the work and Failed on an error; Stop
    // sets Stopped where the stop line is written. The shells read it.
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
