#include "fdi_lines.h"

#include <algorithm>
#include <limits>

#include "sectorscope/report/number_text.h"

namespace sectorscope::fdi {

std::string ProtectLine(bool isProtected) {
    return std::string(isProtected ? ProtectOnLine : ProtectOffLine);
}

std::string TrackLine(std::uint32_t cylinder, std::uint32_t head, const TFDITrack& track) {
    std::string line;
    line.reserve(48);
    line.append(CylinderLabel).append(Hex4(cylinder));
    line.append(" ").append(HeadLabel).append(Hex4(head));
    line.append(" ").append(TrkOffsetLabel).append(Hex8(track.TrkOffset));
    line.append(" ").append(SecNumLabel).append(Hex2(track.SecCount));
    return line;
}

std::string SectorLine(const TFDISector& sector, std::int32_t length) {
    std::string line;
    line.reserve(72);
    line.append(CylinderLabel).append(Hex2(sector.C));
    line.append(" ").append(HeadLabel).append(Hex2(sector.H));
    line.append(" ").append(SecNumLabel).append(Hex2(sector.R));
    line.append(" ").append(SecLenLabel).append(Hex4(length));
    line.append(" ").append(FlagsLabel).append(ByteToBin(sector.Flags));
    line.append(" ").append(SecOffsetLabel).append(Hex4(sector.SecOffset));
    return line;
}

std::int32_t ProgressValue(std::int64_t trackIndex) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(trackIndex, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

std::string ContactLine() {
    return "Please write to me on: " + std::string(ContactAddress) + " and attach your files!";
}

std::string_view TextAfter(std::string_view line, std::string_view label, std::size_t width) {
    return TextAfterLabel(line, label, width, 0);
}

} // namespace sectorscope::fdi
