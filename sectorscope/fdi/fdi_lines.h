// The FDI report lines: written by the analysis, read back and echoed by the
// rebuild, so the labels live in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/report_text.h"
#include "fdi_format.h"

namespace sectorscope::fdi {

inline constexpr std::string_view DetectedLine = "FDI file detected.";
// The format's name in the drop's result.
inline constexpr std::string_view FormatName = "fdi";
inline constexpr std::string_view FoundLine = "FDI information found. Continue analyze.";
// How a rebuild's report opens.
inline constexpr std::string_view RebuildOpening[] = {FoundLine, ""};
inline constexpr std::string_view SignatureOkLine = "FDI signature - OK!";
inline constexpr std::string_view SignatureWrongLine =
    "Not Full Disk Image file - FDI signature wrong!";
inline constexpr std::string_view ProtectOnLine = "Disk Write Protect - On.";
inline constexpr std::string_view ProtectOffLine = "Disk Write Protect - Off.";
inline constexpr std::string_view CylindersLabel = "Cylinders num - #";
inline constexpr std::string_view HeadsLabel = "Heads num - #";
inline constexpr std::string_view CommentOffsetLabel = "Comment offset - #";
inline constexpr std::string_view DataOffsetLabel = "Data offset - #";
inline constexpr std::string_view ExtraInfoLabel = "Extra Info length - #";
inline constexpr std::string_view CommentLabel = "Disk Comment: ";
inline constexpr std::string_view TrackHeadersLine = "Track Header analyze:";
inline constexpr std::string_view SectorsLine = "Sectors analyze:";

inline constexpr std::string_view TrkOffsetLabel = "TrkOffset-#";
inline constexpr std::string_view SecNumLabel = "SecNum-#";
inline constexpr std::string_view CylinderLabel = "C-#";
inline constexpr std::string_view HeadLabel = "H-#";
inline constexpr std::string_view SecLenLabel = "SecLen-#";
inline constexpr std::string_view FlagsLabel = "Flags-";
inline constexpr std::string_view SecOffsetLabel = "SecOffset-#";

inline constexpr std::string_view CutOffLine =
    "ATTENTION! Track headers are cut off by the end of the file!";
inline constexpr std::string_view SizeByFileLabel =
    "Data Size (Calculating by File Size and Data Offset)-#";
inline constexpr std::string_view SizeBySectorsLabel =
    "Data Size (Calculating by Sectors Data Size)-#";

// The rebuild.
inline constexpr std::string_view TrackHeadersCompleteLine = "Track Header analyze complete.";
inline constexpr std::string_view SavingHeaderLine = "Saving FDI Header.";
inline constexpr std::string_view SavingTracksLine = "Saving Track Headers.";
inline constexpr std::string_view SavingCommentLine = "Saving Disk Comment.";
inline constexpr std::string_view SavingDataLine = "Saving sector data.";
inline constexpr std::string_view RecoveredLine = "FDI file recovering complete!";
inline constexpr std::string_view SavedAsLabel = "FDI file saved as: \r\n";
// A log the rebuild cannot read: these two lines, then "Analyze file stopped.".
inline constexpr std::string_view SomethingWrongLine = "SOMETHING WRONG!";
// Where users send such logs.
inline constexpr std::string_view ContactAddress = "sectorscope@users.noreply.example";
std::string ContactLine();

std::string ProtectLine(bool isProtected);
// Cylinder and head are the track's loop positions, not values of the file.
common::LineText TrackLine(std::uint32_t cylinder, std::uint32_t head, const TFDITrack& track);
// The length is shown as given: the analysis derives it from N, the rebuild
// echoes what the log said.
common::LineText SectorLine(const TFDISector& sector, std::int32_t length);

// Track counts reach 65535 x 65535, beyond what the progress bar takes.
std::int32_t ProgressValue(std::int64_t trackIndex);

// `width` characters after `label`, as the rebuild reads every value (npos:
// the rest); a missing label reads from the start of the line.
std::string_view TextAfter(std::string_view line, std::string_view label,
                           std::size_t width = std::string_view::npos);

} // namespace sectorscope::fdi
