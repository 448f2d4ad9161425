// Any bytes as the FDI image of a Korvet disk, read for its files as headwarden-cli --files
// reads them: the sectors of the image by their headers, the header in the first sector.
#include "common/files/korvet.h"
#include "headwarden/fdi_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto volume = headwarden::FdiVolume({data, size});
    if (!volume) return 0;
    std::uint64_t sectors = 0;
    for (const auto& track : volume->Tracks()) sectors += track.SectorCount;
    if (sectors != volume->Sectors().size() || sectors * 7 > size) __builtin_trap();
    const auto params = common::files::korvet::HeaderOf(*volume);
    if (!params) return 0;
    const auto catalogue = common::files::korvet::ReadDisk(*volume, *params);
    for (const auto& file : catalogue.Files) {
        std::uint64_t length = 0;
        for (const auto& piece : file.Pieces) length += piece.Length;
        if (length != file.Size || length > size + (std::uint64_t{1} << 25)) __builtin_trap();
    }
    return 0;
}
