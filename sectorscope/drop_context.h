// The facts of one drop that every step shares: the context an analysis or
// rebuild works in, and the result the shells read. Below the formats, so that
// they and the report helpers need not know the dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.h"
#include "disk_model.h"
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

// A message that did not stop the analysis, and how often it came back to back.
struct Warning {
    std::string Text;
    std::uint64_t Times = 1;
    // It says that an output asked for was not written: never left out of a shortened list.
    bool OutputNotWritten = false;
};

// Where a rebuild found its log unusable: the line (counted from 1, as an
// editor shows it) and what it expected there.
struct BrokenLogLine {
    std::int64_t Line = 0;
    std::string Expected;
};

// What became of a drop besides its report lines: the core fills it where it
// writes the lines that say it, the shells read it (the console tools' exit
// status, summary and JSON). A value stays empty until its line is written.
struct DropResult {
    DropResult() = default;
    DropResult(DropOutcome outcome, std::string detail)
        : Outcome(outcome), Detail(std::move(detail)) {}

    DropOutcome Outcome = DropOutcome::Ignored;
    // Why a file was ignored, the first line of a stop, or the error text.
    std::string Detail;
    // "fdi", "td0", "dsk", "edsk", or "log" for a rebuild; empty: not known.
    std::string Format;
    std::optional<std::int64_t> Tracks;
    std::optional<std::int64_t> Sides;
    // Over the tracks reported: the most sectors on one track, and all of them.
    std::optional<std::int64_t> TrackSectors;
    std::optional<std::int64_t> Sectors;
    // FDI and Teledisk: the two data sizes as the report shows them, and its verdict.
    std::optional<std::int64_t> SizeByHeaders;
    std::optional<std::int64_t> SizeByData;
    std::optional<bool> SizesAgree;
    std::vector<Warning> Warnings;
    // Dump, log or rebuilt image, once complete (and the map, when one is drawn).
    std::vector<std::string> Written;
    // A rebuild put its image in place of an existing file of that name.
    bool ReplacedImage = false;
    // The backup of the image replaced, when one was kept; empty otherwise.
    std::string Backup;
    // A rebuild stopped by its log: which line, and what it wanted there.
    std::optional<BrokenLogLine> BrokenLog;
    // The disk as the analysis found it, or as the rebuild wrote it.
    DiskModel Disk;
    // The map drawn of it, once written (also in Written); empty: none.
    std::string Map;
};

// The report of one drop is bounded as its outputs are: past the bound the drop
// ends with this line.
inline constexpr std::string_view ReportTooLargeLine =
    "ATTENTION! Report too large - analysis stopped!";

// Thrown in place of the line that would take a report past its bound.
class ReportTooLarge : public std::runtime_error {
  public:
    ReportTooLarge() : std::runtime_error(std::string(ReportTooLargeLine)) {}
};

// Passes everything on to the shell's window, counting the report's lines, so
// that the disk model can name the line of each track and sector, and its bytes
// (each line with its CR LF): the first line that would take them past the
// limit is not added but throws ReportTooLarge. Lines after that pass, so that
// the drop can say why it stopped.
class CountedReport final : public ForwardingWindow {
  public:
    explicit CountedReport(WindowOps& window) : ForwardingWindow(window) {}
    void SetLimit(std::uint64_t limit) { limit_ = limit; }
    // The index the next line added gets.
    std::uint32_t NextLine() const { return static_cast<std::uint32_t>(lines_); }

    void ClearReport() override;
    void AddLine(std::string_view text) override;
    void TakeBackLines(std::size_t count) override;

  private:
    std::uint64_t lines_ = 0;
    std::uint64_t limit_ = UINT64_MAX;
    std::uint64_t bytes_ = 0;
    bool passed_ = false;
};

// The state of one handled drop: FormDropFiles creates it, hands it by
// reference to the one analysis or rebuild it chooses, and returns its Result.
// What a single step works with stays in that step.
struct DropContext {
    explicit DropContext(WindowOps& window) : Lines(window), Window(Lines) {}
    DropContext(const DropContext&) = delete;
    DropContext& operator=(const DropContext&) = delete;

    // The shell's window, with the report's lines and bytes counted.
    CountedReport Lines;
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
    // them, leaving each track's IDs in dump order; the Teledisk analysis keeps
    // rows only for tracks with data sectors, the only ones its dump holds. The DSK
    // rebuild fills them from the log and its put-data step reads them.
    std::vector<std::vector<std::uint8_t>> SectorIds;
    std::vector<std::vector<std::int32_t>> SectorSizes;
    // Rebuild only: the report's lines and the index of the next one to read.
    // The dispatcher loads them and points at line 1 (the detection line);
    // the rebuild reads on from there.
    common::LogText LogLines;
    std::int32_t LogLineIndex = 0;
    // Rebuild only: a ".dsk" file lies beside the report. The dispatcher sets
    // it; the FDI rebuild then reads the sector data from there, not the dump.
    bool DskCompanionFound = false;
    // FormDropFiles sets Handled before the work and Failed on an error; Stop
    // sets Stopped where the stop line is written. The shells read it.
    DropResult Result;

    // The report line at LogLineIndex; past the end is a LogError.
    std::string_view LogLine(std::int32_t index) const;
    std::string_view CurrentLogLine() const { return LogLine(LogLineIndex); }
};

} // namespace sectorscope
