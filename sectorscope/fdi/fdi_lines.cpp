/*
 * Builds report lines for the protection state, tracks, sectors and the contact, and cuts values
 * back out of such lines by label. The rebuild reads fixed numbers of characters after the labels,
 * so the field widths written here must match those it asks for. No function keeps state between
 * calls.
 */
#include "fdi_lines.h"

#include <algorithm>
#include <limits>

#include "sectorscope/report/number_text.h"

namespace sectorscope::fdi {

std::string ProtectLine(bool isProtected) {
    return std::string(isProtected ? ProtectOnLine : ProtectOffLine);
}

common::LineText TrackLine(std::uint32_t cylinder, std::uint32_t head, const TFDITrack& track) {
    return JoinLine(CylinderLabel, HexField{cylinder, 4}, " ", HeadLabel, HexField{head, 4}, " ",
                    TrkOffsetLabel, HexField{track.TrkOffset, 8}, " ", SecNumLabel,
                    HexField{track.SecCount, 2});
}

common::LineText SectorLine(const TFDISector& sector, std::int32_t length) {
    // SecNumLabel carries R here, but the sector count in TrackLine.
    return JoinLine(CylinderLabel, HexField{sector.C, 2}, " ", HeadLabel, HexField{sector.H, 2},
                    " ", SecNumLabel, HexField{sector.R, 2}, " ", SecLenLabel, HexField{length, 4},
                    " ", FlagsLabel, BitsField{sector.Flags}, " ", SecOffsetLabel,
                    HexField{sector.SecOffset, 4});
}

std::int32_t ProgressValue(std::int64_t trackIndex) {
    // An index of 4294836225 (65535 x 65535) would wrap in a plain cast; it is held at 2147483647.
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
