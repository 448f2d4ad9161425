/*
 * Packs and unpacks the 14-byte header and the 7-byte track and sector records of an FDI image,
 * with multi-byte fields little-endian, and converts between size codes and byte lengths. Each
 * decoder and its encoder use the same byte offsets, so a layout change has to be made in both.
 * Decoding takes the fields as they are and does not look at the signature, which Recognise tests
 * separately.
 */
#include "fdi_format.h"

#include "common/little_endian.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::fdi {

bool Recognise(std::span<const std::uint8_t> bytes) {
    return SignatureMatches(bytes, Signature);
}

FDIHeader DecodeHeader(const std::uint8_t (&bytes)[FixedHeaderSize]) {
    FDIHeader header;
    header.WriteProtect = bytes[3];
    header.Cylinders = common::LeU16(bytes + 4);
    header.Heads = common::LeU16(bytes + 6);
    header.CommentOffset = common::LeU16(bytes + 8);
    header.DataOffset = common::LeU16(bytes + 10);
    header.ExtraInfoLength = common::LeU16(bytes + 12);
    return header;
}

void EncodeHeader(const FDIHeader& header, std::uint8_t (&bytes)[FixedHeaderSize]) {
    for (std::size_t i = 0; i < Signature.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(Signature[i]);
    bytes[3] = header.WriteProtect;
    common::PutLeU16(bytes + 4, header.Cylinders);
    common::PutLeU16(bytes + 6, header.Heads);
    common::PutLeU16(bytes + 8, header.CommentOffset);
    common::PutLeU16(bytes + 10, header.DataOffset);
    common::PutLeU16(bytes + 12, header.ExtraInfoLength);
}

TFDITrack DecodeTrack(const std::uint8_t (&bytes)[TrackHeaderSize]) {
    // The braces fill TFDITrack by position, so reordering its fields would change which value
    // lands where.
    return {common::LeU32(bytes), common::LeU16(bytes + 4), bytes[6]};
}

void EncodeTrack(const TFDITrack& track, std::uint8_t (&bytes)[TrackHeaderSize]) {
    common::PutLeU32(bytes, track.TrkOffset);
    common::PutLeU16(bytes + 4, track.Reserved);
    bytes[6] = track.SecCount;
}

TFDISector DecodeSector(const std::uint8_t (&bytes)[SectorHeaderSize]) {
    return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], common::LeU16(bytes + 5)};
}

void EncodeSector(const TFDISector& sector, std::uint8_t (&bytes)[SectorHeaderSize]) {
    bytes[0] = sector.C;
    bytes[1] = sector.H;
    bytes[2] = sector.R;
    bytes[3] = sector.N;
    bytes[4] = sector.Flags;
    common::PutLeU16(bytes + 5, sector.SecOffset);
}

std::int32_t SectorLength(std::uint8_t N) {
    // Shifting a 32-bit value by 32 or more is undefined in C++, while the
    // format wants the bits simply gone.
    const unsigned shift = N + 7u;
    // N = 24 gives shift 31 and still passes; N = 25 gives 32 and returns 0.
    if (shift >= 32) return 0;
    return static_cast<std::int32_t>(std::uint32_t{1} << shift);
}

std::optional<std::uint8_t> SizeCode(std::int32_t length) {
    // Negative lengths end here too, so the loop below starts from at least 1.
    if (length < 128) return std::nullopt;
    std::int32_t value = length / 128;
    std::uint8_t code = 0;
    // For 768 the value goes 6, 3, 1, which gives code 2, the code of 512.
    while (value > 1) {
        value /= 2;
        ++code;
    }
    return code;
}

} // namespace sectorscope::fdi
