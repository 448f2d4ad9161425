#include "dsk_lines.h"

#include "sectorscope/report/number_text.h"

namespace sectorscope::dsk {

namespace {

constexpr std::string_view SideLabel = "H-#";
constexpr std::string_view TrackLabel = " T-#";
constexpr std::string_view SizeLabel = ": #";
// Both numbers before it have two digits, so the size sits at a fixed place.
constexpr std::size_t SizeTableValueAt =
    SideLabel.size() + 2 + TrackLabel.size() + 2 + SizeLabel.size();

constexpr std::string_view CLabel = "C-#";
constexpr std::string_view HLabel = " H-#";
constexpr std::string_view IdLabel = " Id-#";
constexpr std::string_view LenLabel = " Len-#";
constexpr std::string_view ST1Label = " ST1-";
constexpr std::string_view ST2Label = " ST2-";
constexpr std::string_view RealLenLabel = " RealLen-#";

std::uint8_t ByteAfter(std::string_view line, std::string_view label) {
    return static_cast<std::uint8_t>(HexToInt(TextAfter(line, label, 2)));
}

std::uint8_t BitsAfter(std::string_view line, std::string_view label) {
    return static_cast<std::uint8_t>(BinToInt(TextAfter(line, label, 8)));
}

// The code whose text the line is.
std::optional<std::uint8_t> CodeOf(std::string_view line, std::size_t count,
                                   std::string_view (*textOf)(std::uint8_t)) {
    for (std::uint8_t code = 0; code < count; ++code)
        if (line == textOf(code)) return code;
    return std::nullopt;
}

} // namespace

std::string_view DetectedLineOf(bool extended) {
    return extended ? ExtendedDetectedLine : DetectedLine;
}

std::string_view FormatNameOf(bool extended) {
    return extended ? "edsk" : "dsk";
}

common::LineText ByteLine(std::string_view label, std::uint8_t value) {
    return JoinLine(label, HexField{value, 2});
}

common::LineText TrackSizeLine(std::uint16_t trackSize) {
    return JoinLine(TrackSizeLabel, HexField{trackSize, 4}, TrackSizeSuffix);
}

common::LineText TrackHeaderLine(int track, int side) {
    return JoinLine(SideLabel, HexField{side, 2}, TrackLabel, HexField{track, 2}, ":");
}

common::LineText SizeTableLine(int track, int side, std::uint32_t trackSize) {
    return JoinLine(SideLabel, HexField{side, 2}, TrackLabel, HexField{track, 2}, SizeLabel,
                    HexField{trackSize, 4}, trackSize == 0 ? UnformattedSuffix : "");
}

std::uint16_t SizeFromTableLine(std::string_view line) {
    if (line.find(UnformattedSuffix) != std::string_view::npos) return 0;
    return static_cast<std::uint16_t>(
        HexToInt(line.size() > SizeTableValueAt ? line.substr(SizeTableValueAt, 4) : ""));
}

std::string_view DataRateText(std::uint8_t code) {
    static constexpr std::string_view texts[DataRateCount] = {
        "Date Rate: Unknown", "Date Rate: Single or double density", "Date Rate: High Density",
        "Date Rate: Extended density"};
    return code < DataRateCount ? texts[code] : std::string_view{};
}

std::string_view RecModeText(std::uint8_t code) {
    static constexpr std::string_view texts[RecModeCount] = {
        "Recording mode: Unknown", "Recording mode: FM", "Recording mode: MFM"};
    return code < RecModeCount ? texts[code] : std::string_view{};
}

bool FieldShown(const FieldText& field, bool extended) {
    return extended || (field.Form != FieldForm::DataRate && field.Form != FieldForm::RecMode);
}

std::optional<std::string> FieldLine(const FieldText& field, std::uint8_t value) {
    std::string_view text;
    switch (field.Form) {
    case FieldForm::Byte:
        return ByteLine(field.Label, value);
    case FieldForm::SectorSize:
        return JoinLine(field.Label, HexField{SectorSize(value), 8});
    case FieldForm::DataRate:
        text = DataRateText(value);
        break;
    case FieldForm::RecMode:
        text = RecModeText(value);
        break;
    }
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

std::optional<std::uint8_t> FieldFromLine(const FieldText& field, std::string_view line) {
    switch (field.Form) {
    case FieldForm::Byte:
        return ByteAfter(line, field.Label);
    case FieldForm::SectorSize:
        return SizeCodeOf(HexToInt(TextAfter(line, field.Label, 8)));
    case FieldForm::DataRate:
        return CodeOf(line, DataRateCount, DataRateText);
    case FieldForm::RecMode:
        return CodeOf(line, RecModeCount, RecModeText);
    }
    return std::nullopt;
}

common::LineText SectorLine(const TDSKSector& sector, bool extended) {
    const auto line = [&sector](const auto&... tail) {
        return JoinLine(CLabel, HexField{sector.C, 2}, HLabel, HexField{sector.H, 2}, IdLabel,
                        HexField{sector.R, 2}, LenLabel, HexField{SectorSize(sector.N), 4},
                        ST1Label, BitsField{sector.ST1}, ST2Label, BitsField{sector.ST2}, tail...);
    };
    // The real length closes an extended image's line only.
    return extended ? line(RealLenLabel, HexField{sector.RealLen, 4}) : line();
}

bool LooksLikeSectorLine(std::string_view line) {
    return line.find(IdLabel) != std::string_view::npos;
}

TDSKSector SectorFromLine(std::string_view line, bool extended, std::int32_t& length) {
    TDSKSector sector;
    sector.C = ByteAfter(line, CLabel);
    sector.H = ByteAfter(line, HLabel);
    sector.R = ByteAfter(line, IdLabel);
    length = HexToInt(TextAfter(line, LenLabel, 4));
    sector.N = SizeCodeOf(length);
    sector.ST1 = BitsAfter(line, ST1Label);
    sector.ST2 = BitsAfter(line, ST2Label);
    if (extended)
        sector.RealLen = static_cast<std::uint16_t>(HexToInt(TextAfter(line, RealLenLabel, 4)));
    return sector;
}

std::string_view TextAfter(std::string_view line, std::string_view label, std::size_t count) {
    return TextAfterLabel(line, label, count, label.size() - 1);
}

} // namespace sectorscope::dsk
