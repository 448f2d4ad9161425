/*
 * Walks an FDI image's track headers once with two cursors: `at` steps through the headers, `data`
 * through the sector contents, taken to lie in the order of the sector entries. A header out of
 * bounds discards the whole volume, while missing contents only mark their sector.
 */
#include "fdi_volume.h"

#include <algorithm>

#include "common/little_endian.h"

namespace headwarden {

namespace {

// Does no bounds check: the caller's test for 14 bytes covers the offsets asked for, up to 12.
std::uint32_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return common::LeU16(bytes.data() + at);
}

constexpr std::uint8_t DeletedFlag = 0x80;
// Bit k set: the data passed the CRC as a sector of 128 << k bytes.
constexpr std::uint8_t CrcFlags = 0x3F;

} // namespace

std::optional<common::files::Volume> FdiVolume(std::span<const std::uint8_t> image) {
    if (image.size() < 14 || image[0] != 'F' || image[1] != 'D' || image[2] != 'I')
        return std::nullopt;
    const std::uint32_t cylinders = U16(image, 4);
    const std::uint32_t heads = U16(image, 6);
    const std::uint64_t dataStart = U16(image, 10);
    std::uint64_t at = 14 + std::uint64_t{U16(image, 12)};
    std::uint64_t data = dataStart;
    common::files::Volume volume;
    // Each track header takes 7 bytes before the data area: a crafted count of cylinders
    // and heads ends there.
    for (std::uint64_t t = 0; t < std::uint64_t{cylinders} * heads; ++t) {
        if (at + 7 > std::min<std::uint64_t>(dataStart, image.size())) return std::nullopt;
        const std::uint32_t count = image[at + 6];
        at += 7;
        if (at + 7 * std::uint64_t{count} > std::min<std::uint64_t>(dataStart, image.size()))
            return std::nullopt;
        // Heads 0 never gets here, as the loop then has no turns. With 2 heads, t = 5 is cylinder
        // 2, head 1.
        volume.AddTrack(static_cast<std::uint16_t>(t / heads),
                        static_cast<std::uint16_t>(t % heads));
        for (std::uint32_t s = 0; s < count; ++s, at += 7) {
            common::files::VolumeSector sector;
            sector.C = image[at];
            sector.H = image[at + 1];
            sector.R = image[at + 2];
            sector.N = image[at + 3];
            const std::uint8_t flags = image[at + 4];
            // Up to N = 5 only the bit of the sector's own size counts: N = 3 needs bit 3. A
            // larger N has no bit of its own, so one set CRC bit is enough.
            const bool crcGood =
                sector.N <= 5 ? (flags >> sector.N & 1) != 0 : (flags & CrcFlags) != 0;
            if (!crcGood) sector.Trouble |= common::files::TroubleCrc;
            if (flags & DeletedFlag) sector.Trouble |= common::files::TroubleDeleted;
            const std::uint64_t length =
                sector.N + 7u >= 32 ? 0 : std::uint64_t{1} << (sector.N + 7u);
            // Both ends are clamped to the file: with 100 bytes left, a 512-byte sector keeps
            // those 100 and is marked short.
            const std::uint64_t begin = std::min<std::uint64_t>(data, image.size());
            const std::uint64_t end = std::min<std::uint64_t>(data + length, image.size());
            sector.Data = image.subspan(begin, end - begin);
            if (end - begin < length)
                sector.Trouble |=
                    end == begin ? common::files::TroubleNoData : common::files::TroubleShort;
            // Moves on by the full length even when the data was cut.
            data += length;
            volume.AddSector(sector);
        }
    }
    return volume;
}

} // namespace headwarden
