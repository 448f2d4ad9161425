/*
 * Turns a header's values into the text lines of a cpmtools definition, or into one reason why
 * none can be made. The checks build on each other: the sector size has to be nonzero before the
 * track's bytes are divided by it.
 */
#include "diskdef.h"

#include "header_reader.h"

namespace headwarden {

Diskdef MakeDiskdef(const DiskParams& params, std::string_view name) {
    Diskdef result;
    // Beyond 16 bits SecSize wraps to zero or a fraction of the real size.
    const std::uint32_t seclen = params.len <= 8 ? SecSize(params) : 0;
    // With spt 40 a track holds 5120 bytes, so a seclen of 1024 gives sectrk 5.
    const std::uint32_t recordBytes = std::uint32_t{params.spt} * 128;
    if (seclen == 0)
        result.Problem = "len " + std::to_string(params.len) + " gives no sector size";
    else if (recordBytes == 0 || recordBytes % seclen != 0)
        result.Problem = "spt " + std::to_string(params.spt) + " is not a whole number of " +
                         std::to_string(seclen) + "-byte sectors";
    else if (TrkNum(params) == 0)
        result.Problem = "the disk has no tracks";
    if (!result.Problem.empty()) return result;

    // drm is the highest directory entry number, so drm 127 gives maxdir 128.
    result.Lines = {
        "diskdef " + std::string(name),
        "  seclen " + std::to_string(seclen),
        "  tracks " + std::to_string(TrkNum(params)),
        "  sectrk " + std::to_string(recordBytes / seclen),
        "  blocksize " + std::to_string(BlockSize(params)),
        "  maxdir " + std::to_string(std::uint32_t{params.drm} + 1),
        "  boottrk " + std::to_string(params.off),
        "  os 2.2",
        "end",
    };
    return result;
}

} // namespace headwarden
