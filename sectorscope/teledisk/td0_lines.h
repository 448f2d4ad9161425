// The Teledisk report lines. No rebuild reads them back, but they live in one
// place as the other formats' lines do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/report_text.h"
#include "td0_format.h"

namespace sectorscope::teledisk {

inline constexpr std::string_view DetectedLine = "Teledisk file detected.";
// The format's name in the drop's result.
inline constexpr std::string_view FormatName = "td0";
// What the rebuild path says to a saved report of a Teledisk image.
inline constexpr std::string_view NotRebuiltLine = "Teledisk file recovering a not realised!";
inline constexpr std::string_view NotRebuiltLines[] = {NotRebuiltLine};
inline constexpr std::string_view SignatureWrongLine =
    "Not Teledisk Image file - Teledisk signature wrong!";
inline constexpr std::string_view HeaderCrcWrongLine = "Attention! Header Checksum - Wrong!";
inline constexpr std::string_view HeaderCrcOkLine = "Header Checksum - OK!";
inline constexpr std::string_view LzssDepackingLine = "LZSS depacking.";
inline constexpr std::string_view LzssDepackedLine = "LZSS depacking complete.";
inline constexpr std::string_view LzwDepackingLine = "LZW depacking.";
inline constexpr std::string_view LzwDepackedLine = "LZW depacking complete.";
// A data area decoding past what any disk holds: a decompression bomb.
inline constexpr std::string_view UnpackedTooLargeLine =
    "ATTENTION! Unpacked data too large - analysis stopped!";
inline constexpr std::string_view CommentLine = "Comment:";
inline constexpr std::string_view TracksLine = "Tracks analyze:";
inline constexpr std::string_view SectorsLine = "Sectors analyze:";
inline constexpr std::string_view TrackCrcWrongLine = "Attention! Track Checksum - Wrong!";
// A message, not a line: an encoding-1 block whose length is not the sector's.
inline constexpr std::string_view LengthMismatchMessage =
    "Несовпадение длины данных и размера сектора";
inline constexpr std::string_view ExpectedSizeLabel =
    "Data Size (Calculating by Num of Trk, Secs and SecSize)-#";
inline constexpr std::string_view RealSizeLabel = "Data Size (Calculating by Real Data Size)-#";

// From "Teledisk signature - OK!" to "Heads num - #".
std::vector<std::string> HeaderLines(const TTD0Header& header);
std::string CommentDateLine(const TTD0CommentHeader& comment);
common::LineText TrackLine(const TTD0Track& track);
common::LineText SectorLine(const TTD0Sector& sector);

} // namespace sectorscope::teledisk
