// FDI images of any shape: regular geometries from parameters, or every
// header field set by hand for the odd cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "built_disk.h"
#include "bytes.h"
#include "generators.h"

namespace imagebuilder {

struct FdiSector {
    std::uint8_t C = 0, H = 0, R = 1, N = 2, Flags = 0;
    std::optional<std::uint16_t> SecOffset; // default: offset of the data within its track
    std::optional<Bytes> data;              // default: pattern bytes of the coded length
};

struct FdiTrack {
    std::optional<std::uint32_t> TrkOffset; // default: offset of the track's data in the area
    std::uint16_t Reserved = 0;
    std::vector<FdiSector> sectors;
};

struct FdiImage {
    std::uint8_t writeProtect = 0;
    std::uint16_t cylinders = 0;
    std::uint16_t heads = 0;
    Bytes extraInfo;
    std::string comment; // stored with a zero byte after it
    // Defaults: the comment right after the track headers, the data right after the comment.
    std::optional<std::uint16_t> commentOffset;
    std::optional<std::uint16_t> dataOffset;
    std::vector<FdiTrack> tracks; // cylinders x heads, cylinder-major
    std::optional<std::size_t> truncateAt;
};

// 128 << N in 32 bits, bits shifted out lost.
std::uint32_t FdiSectorLength(std::uint8_t N);

// Sector data as it would appear in the image: the given bytes or the default pattern.
Bytes FdiSectorData(const FdiImage& image, std::size_t track, std::size_t sector);

Bytes BuildFdi(const FdiImage& image);
// The image and what each of its sectors was made to be (flags bit k: the CRC passed at
// 128 << k bytes, bit 7: deleted; data cut by the image's end). Its tracks must be
// cylinders x heads.
BuiltDisk BuildFdiDisk(const FdiImage& image);

// Parameters: cylinders heads sectors n (size code) firstid interleave (step
// through the IDs) equalids=1 (every sector gets firstid) flags wp comment
// (\r \n \xHH escapes) extra (extra info length) empty (track index without
// sectors) gap (bytes between comment and data) truncate (cut at this size).
FdiImage FdiFromParams(const Params& params);

Bytes BuildFdiFromParams(const Params& params);

// An 80-cylinder double-sided disk with the faults a map should show (no parameters).
Bytes BuildWornFdi(const Params& params);

} // namespace imagebuilder
