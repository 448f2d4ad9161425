// FDI records as they lie in the file, and the size-code rules both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sectorscope::fdi {

inline constexpr std::string_view Signature = "FDI";
// `bytes` starts with the signature.
bool Recognise(std::span<const std::uint8_t> bytes);

inline constexpr std::int64_t FixedHeaderSize = 14;
inline constexpr std::int64_t TrackHeaderSize = 7;
inline constexpr std::int64_t SectorHeaderSize = 7;
// The analysis shows at most this many comment bytes.
inline constexpr std::size_t CommentLimit = 64;

struct FDIHeader {
    std::uint8_t WriteProtect = 0;
    std::uint16_t Cylinders = 0;
    std::uint16_t Heads = 0;
    std::uint16_t CommentOffset = 0;
    std::uint16_t DataOffset = 0;
    std::uint16_t ExtraInfoLength = 0;
};

struct TFDITrack {
    std::uint32_t TrkOffset = 0;
    std::uint16_t Reserved = 0;
    std::uint8_t SecCount = 0;
};

struct TFDISector {
    std::uint8_t C = 0;
    std::uint8_t H = 0;
    std::uint8_t R = 0;
    std::uint8_t N = 0;
    std::uint8_t Flags = 0;
    std::uint16_t SecOffset = 0;
};

// Sector flags: bit k set, the data passed the CRC as a sector of 128 << k bytes; bit 7,
// deleted data.
inline constexpr std::uint8_t CrcFlags = 0x3F;
inline constexpr std::uint8_t DeletedFlag = 0x80;
// Sizes above 4 KB have no bit of their own: they fail only with no bit set.
constexpr bool CrcPassed(std::uint8_t flags, std::uint8_t N) {
    return N <= 5 ? (flags >> N & 1) != 0 : (flags & CrcFlags) != 0;
}

// Fixed header fields after the signature (bytes 3 to 13).
FDIHeader DecodeHeader(const std::uint8_t (&bytes)[FixedHeaderSize]);
void EncodeHeader(const FDIHeader& header, std::uint8_t (&bytes)[FixedHeaderSize]);

TFDITrack DecodeTrack(const std::uint8_t (&bytes)[TrackHeaderSize]);
void EncodeTrack(const TFDITrack& track, std::uint8_t (&bytes)[TrackHeaderSize]);

TFDISector DecodeSector(const std::uint8_t (&bytes)[SectorHeaderSize]);
void EncodeSector(const TFDISector& sector, std::uint8_t (&bytes)[SectorHeaderSize]);

// 128 << N in 32 bits: 0x80000000 for N = 24, 0 from N = 25 on. Callers add
// lengths as signed 32-bit numbers.
std::int32_t SectorLength(std::uint8_t N);

// Halvings of length / 128 down to 1; a length that is no power of two gets
// the code of the next lower one. Below 128 there is no code.
std::optional<std::uint8_t> SizeCode(std::int32_t length);

} // namespace sectorscope::fdi
