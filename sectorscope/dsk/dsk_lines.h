// The DSK report lines: written by the analysis, read back and echoed by the
// rebuild, so the labels live in one place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/report_text.h"
#include "dsk_format.h"

namespace sectorscope::dsk {

inline constexpr std::string_view DetectedLine = "DSK file detected.";
inline constexpr std::string_view ExtendedDetectedLine = "Extended DSK file detected.";
inline constexpr std::string_view FoundLine = "DSK information found. Continue analyze.";
inline constexpr std::string_view ExtendedFoundLine =
    "Extended DSK information found. Continue analyze.";
// How a rebuild's report opens: only the extended one leaves an empty line.
inline constexpr std::string_view RebuildOpening[] = {FoundLine};
inline constexpr std::string_view ExtendedRebuildOpening[] = {ExtendedFoundLine, ""};
inline constexpr std::string_view SignatureWrongLine = "Not DSK Image file - DSK signature wrong!";
inline constexpr std::string_view HeadersOverlapLine =
    "ATTENTION! Track Information Blocks overlap - image damaged!";

// Disk Information Block. The rebuild echoes the two texts after "Signature:="
// and "Creator:=".
inline constexpr std::string_view SignatureLabel = "Signature: ";
inline constexpr std::string_view SignatureEchoLabel = "Signature:=";
inline constexpr std::string_view CreatorLabel = "Creator: ";
inline constexpr std::string_view CreatorEchoLabel = "Creator:=";
inline constexpr std::string_view TracksLabel = "Number of Tracks: #";
inline constexpr std::string_view SidesLabel = "Number of Sides: #";
inline constexpr std::string_view TrackSizeLabel = "Size of a Track: #";
inline constexpr std::string_view TrackSizeSuffix = " (incl. the #100 byte Track Info Block)";
inline constexpr std::string_view SizeTableHeader =
    "Track Size Table (incl. the #100 byte Track Info Block)";
inline constexpr std::string_view UnformattedSuffix = " - unformatted!";

// Track Information Blocks.
inline constexpr std::string_view BlocksHeader = "Track Informaton Blocks:";
inline constexpr std::string_view TrackSignatureOk = "Track signature - OK!";
inline constexpr std::string_view WrongTrackSignature = "Attention! Track signature wrong!";
inline constexpr std::string_view SectorsInfo = "Sectors Info:";
inline constexpr std::string_view Unformatted = "Unformatted!";

// The rebuild.
inline constexpr std::string_view LogBrokenLine = "Error in log! Process stopped!";
inline constexpr std::string_view RecoveredLine = "DSK file recovering complete!";
inline constexpr std::string_view SavedAsLabel = "DSK file saved as: \r\n";

std::string_view DetectedLineOf(bool extended);
// The format's name in the drop's result: "dsk" or "edsk".
std::string_view FormatNameOf(bool extended);

// `label` and the value in two hex digits: the tracks, the sides and most
// Track Information Block fields.
common::LineText ByteLine(std::string_view label, std::uint8_t value);
common::LineText TrackSizeLine(std::uint16_t trackSize);

// "H-#ss T-#tt:" opens each track's section.
common::LineText TrackHeaderLine(int track, int side);
common::LineText SizeTableLine(int track, int side, std::uint32_t trackSize);
std::uint16_t SizeFromTableLine(std::string_view line);

// The text of a data rate or recording mode code; empty for a code outside the tables.
std::string_view DataRateText(std::uint8_t code);
std::string_view RecModeText(std::uint8_t code);
inline constexpr std::size_t DataRateCount = 4;
inline constexpr std::size_t RecModeCount = 3;

// How each of TrackFields shows in the report.
enum class FieldForm { Byte, SectorSize, DataRate, RecMode };
struct FieldText {
    std::string_view Label; // Byte and SectorSize
    FieldForm Form;
};
inline constexpr std::array<FieldText, TrackFields.size()> TrackFieldTexts = {{
    {"TrkNo: #", FieldForm::Byte},
    {"SideNo: #", FieldForm::Byte},
    {{}, FieldForm::DataRate},
    {{}, FieldForm::RecMode},
    {"SecSize: #", FieldForm::SectorSize},
    {"SecNo: #", FieldForm::Byte},
    {"GAP#3 length: #", FieldForm::Byte},
    {"Filler: #", FieldForm::Byte},
}};
// A plain image shows no data rate and recording mode.
bool FieldShown(const FieldText& field, bool extended);
// The field's line; none for a code outside its table.
std::optional<std::string> FieldLine(const FieldText& field, std::uint8_t value);
// The value a log line gives back; none when a code's line is none of its texts.
std::optional<std::uint8_t> FieldFromLine(const FieldText& field, std::string_view line);

common::LineText SectorLine(const TDSKSector& sector, bool extended);
// The sector a log line gives back, with the length the line shows.
TDSKSector SectorFromLine(std::string_view line, bool extended, std::int32_t& length);
// The line names a sector's id, as every sector line does.
bool LooksLikeSectorLine(std::string_view line);

// `count` characters after `label`, as the rebuild reads every value (npos: the rest).
std::string_view TextAfter(std::string_view line, std::string_view label,
                           std::size_t count = std::string_view::npos);

} // namespace sectorscope::dsk
