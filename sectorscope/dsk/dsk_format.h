// The CPCEMU disk image layouts, plain and extended, as the analysis reads them
// and the rebuild writes them; also the report texts that both sides share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sectorscope::dsk {

inline constexpr std::string_view EdskSignature = "EXTENDED CPC";
inline constexpr std::string_view DskSignature = "MV - CPCEMU";
inline constexpr std::string_view TrackSignature = "Track-Info\r\n";

inline constexpr std::size_t SignatureSize = 34;
inline constexpr std::size_t CreatorSize = 14;
inline constexpr std::size_t TrackSignatureSize = 12;
inline constexpr std::int64_t DiskInfoSize = 0x100;
inline constexpr std::int64_t SizeTableOffset = 0x34;
inline constexpr std::int64_t TrackInfoSize = 0x100;
inline constexpr std::int64_t SectorListOffset = 0x18;
inline constexpr std::int64_t SectorEntrySize = 8;

enum class DskKind { None, Plain, Extended };

// EDSK first; each text ends early at a zero byte. `bytes` holds at least 12.
DskKind RecogniseDsk(const std::uint8_t* bytes);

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
static_assert(sizeof(TDSKSector) == 8);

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

// [track][side], every field zero.
using TrackTable = std::vector<std::vector<TDSKTrack>>;
TrackTable MakeTrackTable(unsigned tracks, unsigned sides);

// 1 << ((N + 7) mod 32): codes above 24 wrap round to small sizes.
inline std::uint32_t SectorSize(std::uint8_t code) {
    return std::uint32_t{1} << ((code + 7u) % 32u);
}
// Halvings of a (signed) size down to 1, less 7, in 8 bits: 512 gives 2, 1 gives 249.
std::uint8_t SizeCodeOf(std::int32_t size);

// Empty for a code outside the tables.
std::string_view DataRateText(std::uint8_t code);
std::string_view RecModeText(std::uint8_t code);
inline constexpr std::size_t DataRateCount = 4;
inline constexpr std::size_t RecModeCount = 3;

inline int TrackPosition(int track, int side, int sides) {
    return sides * track + side;
}

// Bytes up to the first zero byte (all of them when there is none).
std::string TextUpToZero(const std::uint8_t* bytes, std::size_t count);

// Report lines both the analysis and the rebuild write.
std::string TrackHeaderLine(int track, int side);
std::string SizeTableLine(int track, int side, std::uint32_t trackSize);
std::string SectorLine(const TDSKSector& sector, bool extended);

inline constexpr std::string_view SizeTableHeader =
    "Track Size Table (incl. the #100 byte Track Info Block)";
inline constexpr std::string_view BlocksHeader = "Track Informaton Blocks:";
inline constexpr std::string_view TrackSignatureOk = "Track signature - OK!";
inline constexpr std::string_view SectorsInfo = "Sectors Info:";
inline constexpr std::string_view Unformatted = "Unformatted!";
inline constexpr std::string_view UnformattedSuffix = " - unformatted!";
inline constexpr std::string_view TrackSizeSuffix = " (incl. the #100 byte Track Info Block)";
inline constexpr std::string_view WrongTrackSignature = "Attention! Track signature wrong!";

} // namespace sectorscope::dsk
