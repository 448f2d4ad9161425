// Teledisk records, the CRC-16 that guards the header and the track records,
// and the expansion of one sector data block.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/file_layer.h"
#include "common/little_endian.h"

namespace sectorscope::teledisk {

// CRC-16/TELEDISK: polynomial 0xA097, MSB first, initial 0, no final XOR.
struct Crc16Tables {
    std::array<std::uint8_t, 256> High{};
    std::array<std::uint8_t, 256> Low{};
};

constexpr Crc16Tables MakeCrc16Tables() {
    Crc16Tables tables;
    for (int i = 0; i < 256; ++i) {
        unsigned crc = static_cast<unsigned>(i) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0xA097 : crc << 1;
        tables.High[i] = static_cast<std::uint8_t>(crc >> 8);
        tables.Low[i] = static_cast<std::uint8_t>(crc);
    }
    return tables;
}

inline constexpr Crc16Tables Crc16Table = MakeCrc16Tables();

// Runs Count bytes through the register, continuing from its value.
void Crc16Update(std::uint16_t& Crc, const std::uint8_t* Data, std::uint16_t Count);
std::uint16_t Crc16(const std::uint8_t* Data, std::uint16_t Count);

inline constexpr std::string_view PlainSignature = "TD";
inline constexpr std::string_view PackedSignature = "td";

// Either signature at the start of `bytes`: stored plainly or compressed.
bool Recognise(std::span<const std::uint8_t> bytes);

inline constexpr std::size_t HeaderSize = 12;
inline constexpr std::size_t CommentHeaderSize = 10;
inline constexpr std::size_t TrackRecordSize = 4;
inline constexpr std::size_t SectorRecordSize = 6;
inline constexpr std::uint8_t EndOfImage = 0xFF;  // sector count of the end record
inline constexpr std::uint8_t EndOfTrackR = 0x65; // R that ends a track's sector list
inline constexpr std::uint8_t NoDataFlags = 0x30;

struct TTD0Header {
    std::array<std::uint8_t, HeaderSize> Bytes{};

    std::uint8_t Volume() const { return Bytes[2]; }
    std::uint8_t VolumeSig() const { return Bytes[3]; }
    std::uint8_t Version() const { return Bytes[4]; }
    std::uint8_t Density() const { return Bytes[5]; }
    std::uint8_t DriveType() const { return Bytes[6]; }
    std::uint8_t Flags() const { return Bytes[7]; }
    std::uint8_t DosMode() const { return Bytes[8]; }
    std::uint8_t Heads() const { return Bytes[9]; }
    std::uint16_t Crc() const { return common::LeU16(Bytes.data() + 10); }

    bool Plain() const;
    bool Packed() const;
    // Teledisk 1.x packed with LZW, later versions with LZHUF.
    bool LzwPacked() const { return Packed() && Version() < 20; }
    bool HasComment() const { return (Flags() & 0x80) != 0; }
    bool CrcMatches() const { return Crc16(Bytes.data(), 10) == Crc(); }
};

struct TTD0CommentHeader {
    std::uint16_t Crc = 0;
    std::uint16_t Length = 0;
    std::uint8_t Year = 0;  // since 1900
    std::uint8_t Month = 0; // 0 = January
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;

    static TTD0CommentHeader From(const std::uint8_t* bytes);
};

struct TTD0Track {
    std::array<std::uint8_t, TrackRecordSize> Bytes{};

    std::uint8_t SecCount() const { return Bytes[0]; }
    std::uint8_t Cyl() const { return Bytes[1]; }
    std::uint8_t Head() const { return Bytes[2]; }
    bool IsEnd() const { return SecCount() == EndOfImage; }
    // Only the low byte of the CRC is stored.
    bool CrcMatches() const { return (Crc16(Bytes.data(), 3) & 0xFF) == Bytes[3]; }
};

struct TTD0Sector {
    std::uint8_t C = 0;
    std::uint8_t H = 0;
    std::uint8_t R = 0;
    std::uint8_t N = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Crc = 0;

    static TTD0Sector From(const std::uint8_t* bytes);
    bool EndsTrack() const { return R == EndOfTrackR; }
    bool HasData() const { return (Flags & NoDataFlags) == 0 && N <= 7; }
    std::int32_t Size() const { return std::int32_t{1} << (N + 7); } // only when HasData()
};

// The data area: decoded bytes in memory, or for a plain image the file
// itself from just after its header, read in blocks. Read strictly in order;
// a read that needs more than is left is an error naming the image file.
class MemoryStream {
  public:
    explicit MemoryStream(std::string name = {}) : name_(std::move(name)) {}

    std::vector<std::uint8_t>& Bytes() { return bytes_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    // From here on the data area is `file` from `start` to its end.
    void UseFile(std::unique_ptr<common::InFile> file, std::int64_t start);
    std::size_t Size() const { return file_ ? fileAreaSize_ : bytes_.size(); }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return Size() - position_; }
    void Seek(std::size_t position);

    // The whole item or nothing: false (and the stream at its end) when it is cut short.
    bool TryRead(std::uint8_t* buffer, std::size_t count);
    // Where the bytes must be there: throws FileError otherwise. The bytes stay
    // valid until the next read.
    const std::uint8_t* ReadExact(std::size_t count);
    std::uint8_t ReadByte() { return *ReadExact(1); }
    [[noreturn]] void Fail(const std::string& reason) const;

  private:
    std::string name_;
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::unique_ptr<common::InFile> file_;
    std::int64_t fileStart_ = 0;
    std::size_t fileAreaSize_ = 0;
    std::vector<std::uint8_t> scratch_; // what ReadExact gave from the file
};

struct ExpandResult {
    std::int32_t Produced = 0;
    // The data area ended inside a fixed-size item of the block.
    bool CutShort = false;
};

// The sink of a walk that only counts what the blocks yield.
struct CountOnly {
    void operator()(const std::uint8_t*, std::size_t) const {}
};

// Passes `times` copies of a pattern of 2, 4, 8 or 16 bytes to the sink, many
// copies at a time: a block of a few bytes can stand for thousands.
template <class Sink>
void SinkRepeated(Sink& sink, const std::uint8_t* pattern, std::size_t size, std::int32_t times) {
    if constexpr (std::is_same_v<std::remove_cvref_t<Sink>, CountOnly>) return;
    std::uint8_t unit[16];
    for (std::size_t i = 0; i < sizeof unit; ++i) unit[i] = pattern[i & (size - 1)];
    std::uint8_t run[256];
    for (std::size_t at = 0; at < sizeof run; at += sizeof unit)
        std::memcpy(run + at, unit, sizeof unit);
    const std::size_t copies = sizeof run / size;
    for (auto left = static_cast<std::size_t>(std::max(times, 0)); left > 0;) {
        const std::size_t now = std::min(left, copies);
        sink(static_cast<const std::uint8_t*>(run), now * size);
        left -= now;
    }
}

// Reads one data block at Area's position for a sector of size S and passes
// the bytes it yields to sink(const std::uint8_t*, std::size_t). An encoding-1
// block whose length differs from S calls onMismatch() before anything is
// appended.
template <class Sink, class OnMismatch>
ExpandResult ExpandDataBlock(MemoryStream& Area, std::int32_t S, Sink&& sink,
                             OnMismatch&& onMismatch) {
    ExpandResult result;
    std::uint8_t head[3];
    if (!Area.TryRead(head, 3)) return {0, true};
    std::int32_t L = common::LeU16(head);
    switch (head[2]) {
    case 0: {
        std::int32_t n = L - 1;
        if (S < n) n = S;
        if (n < 0) Area.Fail("a raw data block of length 0");
        sink(Area.ReadExact(static_cast<std::size_t>(n)), static_cast<std::size_t>(n));
        result.Produced = n;
        return result;
    }
    case 1: {
        std::uint8_t repeat[4];
        if (!Area.TryRead(repeat, 4)) return {0, true};
        const std::int32_t W = common::LeU16(repeat);
        if (S != 2 * W) onMismatch();
        SinkRepeated(sink, repeat + 2, 2, W);
        result.Produced = 2 * W;
        return result;
    }
    case 2: {
        if (S < L) L = S;
        const std::size_t end = Area.Position() + static_cast<std::size_t>(L);
        while (Area.Position() < end && Area.Remaining() > 0 && result.Produced < S) {
            std::uint8_t run[2];
            if (!Area.TryRead(run, 2)) {
                result.CutShort = true;
                return result;
            }
            const int T = run[0];
            std::int32_t K = run[1];
            if (T == 0) {
                sink(Area.ReadExact(static_cast<std::size_t>(K)), static_cast<std::size_t>(K));
                result.Produced += K;
            } else if (T <= 4) {
                const std::int32_t P = std::int32_t{1} << T;
                if (K * P > S) K = S / P;
                const std::uint8_t* pattern = Area.ReadExact(static_cast<std::size_t>(P));
                SinkRepeated(sink, pattern, static_cast<std::size_t>(P), K);
                result.Produced += K * P;
            }
        }
        return result;
    }
    default:
        return result;
    }
}

} // namespace sectorscope::teledisk
