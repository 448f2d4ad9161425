/*
 * Compares the header's values with one another and collects a sentence for each rule they break;
 * an empty list means that all passed. No check ends the run, so the later ones have to cope with
 * values already reported.
 */
#include "geometry_check.h"

#include <algorithm>
#include <bit>

#include "header_reader.h"

namespace headwarden {

namespace {

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

std::vector<std::string> GeometryProblems(const DiskParams& params) {
    std::vector<std::string> problems;
    // The range test comes first, so a wild bsh never reaches the shift. bsh 4, for example, needs
    // blm 15.
    if (params.bsh < 3 || params.bsh > 7 || params.blm != (1u << params.bsh) - 1)
        problems.push_back("bsh " + Number(params.bsh) + " and blm " + Number(params.blm) +
                           " give no CP/M block size");
    const std::uint64_t tracks = TrkNum(params);
    if (params.off >= tracks)
        problems.push_back("off " + Number(params.off) + " is not below the track count " +
                           Number(tracks));
    const std::uint64_t blocks = std::uint64_t{params.dsm} + 1;
    // Each bit set in al reserves one directory block; at least one is counted even when al is 0.
    const std::uint64_t directoryBlocks = std::max(std::popcount(params.al), 1);
    if (blocks <= directoryBlocks)
        problems.push_back("dsm " + Number(params.dsm) + " leaves no block for files");
    const std::uint64_t blockSize = BlockSize(params);
    // The subtraction is unsigned and would wrap if off were past the track count.
    const std::uint64_t dataBytes =
        params.off < tracks ? (tracks - params.off) * params.spt * 128 : 0;
    if (params.off < tracks && blocks * blockSize > dataBytes)
        problems.push_back("dsm " + Number(params.dsm) + ": " + Number(blocks) + " blocks of " +
                           Number(blockSize) + " bytes do not fit in the " + Number(dataBytes) +
                           " bytes after the system tracks");
    // An entry takes 32 bytes: drm 127 needs 4096, which two blocks of 2048 hold.
    const std::uint64_t directoryBytes = (std::uint64_t{params.drm} + 1) * 32;
    if (directoryBytes > std::uint64_t(std::popcount(params.al)) * blockSize)
        problems.push_back("drm " + Number(params.drm) + ": " + Number(params.drm + 1) +
                           " directory entries do not fit in the blocks al reserves");
    return problems;
}

} // namespace headwarden
