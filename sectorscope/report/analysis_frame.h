// What every analysis and rebuild shares: the common lines, derived file
// names, the opening, the tail that writes the dump and saves the log, and the
// early stop.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "sectorscope/drop_context.h"

namespace sectorscope {

// The lines every analysis and rebuild share.
inline constexpr std::string_view AnalyzeFileLabel = "Analyze file: ";
inline constexpr std::string_view CompleteLine = "Analyze file complete.";
inline constexpr std::string_view StoppedLine = "Analyze file stopped.";
inline constexpr std::string_view UnknownFormatLine = "Unknown file format!";
inline constexpr std::string_view FileFoundSuffix = " - OK!";
inline constexpr std::string_view FileMissingSuffix = " - Not found!";
inline constexpr std::string_view DumpSavedLabel = "Data dump saved in file: \r\n";

// A saved report, which is rebuilt from rather than analysed: the extension is
// exactly ".log".
bool IsSavedReport(const std::string& fileName);
// The entry of a format that is rebuilt too, for callers other than the dispatcher (which
// runs the mode it chose): a saved report goes to `rebuild`, an image to `analyse`.
void AnalyseOrRebuild(DropContext& context, void (*analyse)(DropContext&),
                      void (*rebuild)(DropContext&));

std::string DumpFileName(const std::string& fileName); // ".xdi"
std::string LogFileName(const std::string& fileName);  // ".log"
std::string FdiFileName(const std::string& fileName);  // ".fdi"
std::string DskFileName(const std::string& fileName);  // ".dsk"

// Status bar with the bare name, cleared report, hidden progress,
// "Analyze file: " line; takes DumpWanted from the dump check box.
void BeginAnalysis(DropContext& context);
// The opening of an analysis whose format the dispatcher knew: takes the dump choice; an
// image that is gone or shorter than `minimumSize` stops with " - Not found!" (false);
// otherwise the analysis begins with `detectedLine` and an empty line.
bool BeginKnownImage(DropContext& context, std::int64_t minimumSize, std::string_view detectedLine,
                     std::string_view formatName);

// A message that does not stop the analysis; the drop's result keeps it.
void Warn(DropContext& context, std::string_view text);
// The report line `text` that says an output asked for is not written, with an empty line
// before it; the drop's result keeps it among its warnings, marked as such.
void SayOutputNotWritten(DropContext& context, std::string_view text);

// One more track reported with `sectors` sectors.
void CountTrack(DropContext& context, std::int64_t sectors);

// FDI and Teledisk: the verdict line on the two data sizes, which the drop's
// result keeps as the report shows them.
void AddSizesVerdict(DropContext& context, std::int64_t byHeaders, std::int64_t byData, bool equal);

// Shows the progress of a track loop from 0 to positions - 1 (kept within 32 bits),
// whatever range an earlier analysis left.
void StartTrackProgress(WindowOps& window, std::int64_t positions);

// Takes the dump check box as the analysis starts; when set, empties the per-track lists.
void TakeDumpChoice(DropContext& context);

// Shows the bare name in the status bar (also used by the rebuild path).
void ShowFileInStatusBar(WindowOps& window, const std::string& fileName);

using DumpWriter = std::function<void(common::SafeOutFile& dump)>;

// The common tail: the dump (when wanted and `dumpAllowed`), "Analyze file
// complete.", and the log when its check box is ticked.
void FinishAnalysis(DropContext& context, bool dumpAllowed, const DumpWriter& writeDump);

// FDI and DSK: the sector bytes, when the window wants them, are the file's own bytes.
void KeepFileData(DropContext& context, common::InFile& SourceStream);

// A crafted image or log can claim far more bytes than any disk holds. An
// output made from inputs of `inputSize` bytes in all (a dump from its image,
// a rebuilt image from its log and data file) is not written beyond this.
std::uint64_t OutputLimit(std::int64_t inputSize);
inline constexpr const char* DumpTooLarge = "ATTENTION! Data dump too large - not written!";
inline constexpr std::string_view RebuiltTooLarge =
    "ATTENTION! Rebuilt image too large - not written!";

// Whether a rebuild may write an image of `imageSize` bytes from the log being
// dropped and `dataName`. When not, the rebuild stops with RebuiltTooLarge; it
// is asked before the image is created, so nothing is written.
bool RebuiltImageFits(DropContext& context, const std::string& dataName, std::uint64_t imageSize);

inline constexpr std::string_view PreviousImageKeptLabel = "Previous image kept as: \r\n";

// Puts the rebuilt image in place and ends the rebuild's report: `recoveredLine`, an
// empty line, `savedAsLabel` with the image's name and, when the image replaced
// differed from it, where that one was kept. Nothing is replaced when keeping it fails.
void FinishRebuild(DropContext& context, common::SafeOutFile& image, std::string_view recoveredLine,
                   std::string_view savedAsLabel);

// Stop for a log that a rebuild cannot use: besides the lines, the drop's result
// keeps the log line at `lineIndex` and what was `expected` there.
void StopAtLogLine(DropContext& context, std::initializer_list<std::string_view> lines,
                   std::int32_t lineIndex, std::string expected);

// The first line a rebuild passed over by its place that does not hold what the analysis
// writes there. Lines are read by place, so a line taken out shifts the rest: when the
// rebuild later meets a line it cannot use, this one names where the log went wrong.
struct ShiftedLine {
    std::int32_t Index = -1;
    std::string Expected;
    bool Found() const { return Index >= 0; }
    void Note(std::int32_t index, std::string expected) {
        if (Found()) return;
        Index = index;
        Expected = std::move(expected);
    }
};

// Ends the operation early with `lines`, the last of which says that it
// stopped; the drop's outcome becomes Stopped and its detail the first line.
// Nothing is saved after it.
void Stop(DropContext& context, std::initializer_list<std::string_view> lines);
// The reason line, then "Analyze file stopped.".
void StopAnalysis(DropContext& context, std::string_view reason);

} // namespace sectorscope
