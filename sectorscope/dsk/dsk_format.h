// The CPCEMU disk image layouts, plain and extended: recognition, the records,
// and the blocks as the rebuild writes them back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sectorscope::dsk {

inline constexpr std::string_view EdskSignature = "EXTENDED CPC";
// Tools write various texts after it ("MV - CPCEMU Disk-File", "MV - CPC
// Disk-File" with their own name): its first 8 bytes make a plain image.
inline constexpr std::string_view DskSignature = "MV - CPC";
inline constexpr std::string_view TrackSignature = "Track-Info\r\n";

// Disk Information Block: the fields follow each other from offset 0.
inline constexpr std::size_t SignatureSize = 34;
inline constexpr std::size_t CreatorSize = 14;
inline constexpr std::size_t CreatorOffset = 0x22;
inline constexpr std::size_t TracksOffset = 0x30;
inline constexpr std::size_t SidesOffset = 0x31;
inline constexpr std::size_t TrackSizeOffset = 0x32;
inline constexpr std::int64_t SizeTableOffset = 0x34;
inline constexpr std::int64_t DiskInfoSize = 0x100;
static_assert(CreatorOffset == SignatureSize && TracksOffset == CreatorOffset + CreatorSize);

// Track Information Block: signature, four unused bytes, the one-byte fields
// (TrackFields), then the sector list.
inline constexpr std::size_t TrackSignatureSize = 12;
inline constexpr std::size_t TrackFieldsOffset = 0x10;
inline constexpr std::int64_t SectorListOffset = 0x18;
inline constexpr std::int64_t SectorEntrySize = 8;
inline constexpr std::int64_t TrackInfoSize = 0x100;

enum class DskKind { None, Plain, Extended };

// EDSK first; each text ends early at a zero byte. `bytes` holds at least 12.
DskKind RecogniseDsk(std::span<const std::uint8_t> bytes);

#pragma pack(push, 1)
struct TDSKSector {
    std::uint8_t C = 0;
    std::uint8_t H = 0;
    std::uint8_t R = 0;
    std::uint8_t N = 0;
    std::uint8_t ST1 = 0;
    std::uint8_t ST2 = 0;
    std::uint16_t RealLen = 0;
};
#pragma pack(pop)
static_assert(sizeof(TDSKSector) == SectorEntrySize);

struct TDSKTrack {
    std::array<std::uint8_t, TrackSignatureSize> Signature{};
    std::uint8_t TrackNo = 0;
    std::uint8_t SideNo = 0;
    std::uint8_t DataRate = 0;
    std::uint8_t RecMode = 0;
    std::uint8_t SizeCode = 0;
    std::uint8_t SectorCount = 0;
    std::uint8_t Gap3 = 0;
    std::uint8_t Filler = 0;
    // Whole block with its Track Information Block; 0 is an unformatted track.
    std::uint16_t TrackSize = 0;
    std::vector<TDSKSector> Sectors;
};

// The one-byte fields from TrackFieldsOffset on, in file order.
inline constexpr std::array<std::uint8_t TDSKTrack::*, 8> TrackFields = {
    &TDSKTrack::TrackNo,  &TDSKTrack::SideNo,      &TDSKTrack::DataRate, &TDSKTrack::RecMode,
    &TDSKTrack::SizeCode, &TDSKTrack::SectorCount, &TDSKTrack::Gap3,     &TDSKTrack::Filler};
static_assert(TrackFieldsOffset + TrackFields.size() == SectorListOffset);
// Data rate and recording mode: written as zeros in a plain image.
bool ExtendedOnly(std::uint8_t TDSKTrack::*field);

// [track][side], every field zero.
using TrackTable = std::vector<std::vector<TDSKTrack>>;
TrackTable MakeTrackTable(unsigned tracks, unsigned sides);

// The Disk Information Block and the tracks it describes.
struct TDSKDisk {
    bool Extended = false;
    std::array<std::uint8_t, SignatureSize> Signature{};
    std::array<std::uint8_t, CreatorSize> Creator{};
    std::uint8_t Tracks = 0;
    std::uint8_t Sides = 0;
    // Plain: the size of every track. Extended: not used, the table gives each size.
    std::uint16_t TrackSize = 0;
    TrackTable Table;
};

// The blocks as the file holds them. Each is at least its nominal size and
// longer when its table or list runs on into what follows it in the file.
std::vector<std::uint8_t> EncodeDiskInfo(const TDSKDisk& disk);
std::vector<std::uint8_t> EncodeTrackInfo(const TDSKTrack& track, bool extended);

TDSKSector DecodeSectorEntry(const std::uint8_t (&bytes)[SectorEntrySize]);
// RealLen only in an extended image.
void EncodeSectorEntry(const TDSKSector& sector, bool extended,
                       std::uint8_t (&bytes)[SectorEntrySize]);

// 1 << ((N + 7) mod 32): codes above 24 wrap round to small sizes.
inline std::uint32_t SectorSize(std::uint8_t code) {
    return std::uint32_t{1} << ((code + 7u) % 32u);
}
// Halvings of a (signed) size down to 1, less 7, in 8 bits: 512 gives 2, 1 gives 249.
std::uint8_t SizeCodeOf(std::int32_t size);

inline int TrackPosition(int track, int side, int sides) {
    return sides * track + side;
}

} // namespace sectorscope::dsk
