#include "dsk_format.h"

#include "sectorscope/report/number_text.h"

namespace sectorscope::dsk {

namespace {

bool TextEquals(const std::uint8_t* bytes, std::size_t count, std::string_view expected) {
    return TextUpToZero(bytes, count) == expected;
}

} // namespace

DskKind RecogniseDsk(const std::uint8_t* bytes) {
    if (TextEquals(bytes, EdskSignature.size(), EdskSignature)) return DskKind::Extended;
    if (TextEquals(bytes, DskSignature.size(), DskSignature)) return DskKind::Plain;
    return DskKind::None;
}

TrackTable MakeTrackTable(unsigned tracks, unsigned sides) {
    return TrackTable(tracks, std::vector<TDSKTrack>(sides));
}

std::uint8_t SizeCodeOf(std::int32_t size) {
    int halvings = 0;
    while (size > 1) {
        size /= 2;
        ++halvings;
    }
    return static_cast<std::uint8_t>(halvings - 7);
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

std::string TextUpToZero(const std::uint8_t* bytes, std::size_t count) {
    std::size_t length = 0;
    while (length < count && bytes[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string TrackHeaderLine(int track, int side) {
    return "H-#" + Hex2(side) + " T-#" + Hex2(track) + ":";
}

std::string SizeTableLine(int track, int side, std::uint32_t trackSize) {
    std::string line = "H-#" + Hex2(side) + " T-#" + Hex2(track) + ": #" + Hex4(trackSize);
    if (trackSize == 0) line += UnformattedSuffix;
    return line;
}

std::string SectorLine(const TDSKSector& sector, bool extended) {
    std::string line = "C-#" + Hex2(sector.C) + " H-#" + Hex2(sector.H) + " Id-#" + Hex2(sector.R) +
                       " Len-#" + Hex4(SectorSize(sector.N)) + " ST1-" + ByteToBin(sector.ST1) +
                       " ST2-" + ByteToBin(sector.ST2);
    if (extended) line += " RealLen-#" + Hex4(sector.RealLen);
    return line;
}

} // namespace sectorscope::dsk
