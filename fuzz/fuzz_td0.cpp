// Any bytes as the data area of a Teledisk image, plain or compressed (LZHUF, or
// LZW with a 1.x version), behind a header that passes its checks (or as the
// whole file), with dump and log asked for.
#include <stdexcept>

#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/teledisk/td0_analysis.h"
#include "sectorscope/teledisk/td0_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t mode = data[0];
    const std::uint8_t flags = data[1];
    std::vector<std::uint8_t> file;
    if (mode & 1) {
        file.assign(data + 2, data + size);
    } else {
        file = {static_cast<std::uint8_t>(mode & 2 ? 't' : 'T'),
                static_cast<std::uint8_t>(mode & 2 ? 'd' : 'D'),
                0,
                0,
                static_cast<std::uint8_t>(mode & 16 ? 0x0B : 0x15), // 1.x packs with LZW
                0,
                1,
                flags,
                0,
                2};
        const std::uint16_t crc = sectorscope::teledisk::Crc16(file.data(), 10);
        file.push_back(static_cast<std::uint8_t>(crc));
        file.push_back(static_cast<std::uint8_t>(crc >> 8));
        file.insert(file.end(), data + 2, data + size);
    }
    const fuzzing::Run run;
    const std::string path = fuzzing::WriteInput("input.td0", file.data(), file.size());

    fuzzing::Window window;
    // A dump may be thousands of times its image (a 13-byte record can stand for a
    // 16 KB sector): only images whose data area stays small may ask for one.
    const bool packed = (mode & 1) ? size > 3 && data[2] == 't' : (mode & 2) != 0;
    window.dumpWanted = (mode & 4) && (!packed || size <= 2048);
    window.logWanted = mode & 8;
    sectorscope::DropContext context(window);
    context.FileName = path;
    try {
        sectorscope::AnalyzeTD0(context);
    } catch (const std::exception& error) {
        window.ShowError(error.what());
    }
    if (window.updateDepth != 0) __builtin_trap();
    return 0;
}
