// Saved DSK and EDSK reports, edited byte by byte, rebuilt with a dump of any length.
// Each input picks a genuine report made at start-up and a list of edits, so that
// the rebuild gets past its structural checks as often as it stops at them.
#include <vector>

#include "fuzz_support.h"
#include "fuzz_window.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/report/analysis_frame.h"
#include "tools/imagebuilder/dsk.h"

namespace {

struct Seed {
    std::string log;
    std::string dump;
};

std::string ReadText(const std::string& name) {
    common::InFile in(name);
    const auto bytes = in.ReadAll();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<Seed> MakeSeeds() {
    using imagebuilder::Params;
    const std::vector<std::pair<bool, Params>> images = {
        {false, Params({{"tracks", "2"}, {"sectors", "4"}, {"ids", "C1,C6,C2,C7"}})},
        {false, Params({{"tracks", "1"}, {"signature", "MV - CPC Disk-File\r\nCNGSOFT's LZ3P"}})},
        {true, Params({{"tracks", "3"},
                       {"sides", "2"},
                       {"sectors", "3"},
                       {"side1sectors", "1"},
                       {"unformatted", "2"},
                       {"size", "1"}})},
        {true, Params({{"tracks", "1"}, {"sectors", "30"}, {"size", "0"}, {"rate", "4"}})},
    };
    std::vector<Seed> seeds;
    for (const auto& [extended, params] : images) {
        const auto bytes =
            extended ? imagebuilder::BuildEdsk(params) : imagebuilder::BuildDsk(params);
        const auto path = fuzzing::WriteInput("seed.dsk", bytes.data(), bytes.size());
        fuzzing::Window window;
        window.dumpWanted = window.logWanted = true;
        sectorscope::FormDropFiles(window, {path});
        seeds.push_back(
            {ReadText(fuzzing::PathOf("seed.log")), ReadText(fuzzing::PathOf("seed.xdi"))});
    }
    for (const char* name : {"seed.dsk", "seed.log", "seed.xdi"}) fuzzing::Remove(name);
    return seeds;
}

char Pick(std::uint8_t value) {
    static const char alphabet[] = "0123456789ABCDEF#-: \r\nCHIdLenST";
    return value & 1 ? static_cast<char>(value) : alphabet[(value >> 1) % (sizeof alphabet - 1)];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Seed> seeds = MakeSeeds();
    if (size < 2) return 0;
    const Seed& seed = seeds[data[0] % seeds.size()];
    std::string log = seed.log;
    // Edits of four bytes: kind, position (two bytes), value.
    for (std::size_t at = 2; at + 4 <= size; at += 4) {
        const std::size_t position =
            log.empty() ? 0 : ((std::size_t{data[at + 1]} << 8) | data[at + 2]) % log.size();
        const char value = Pick(data[at + 3]);
        switch (data[at] % 4) {
        case 0:
            if (!log.empty()) log[position] = value;
            break;
        case 1:
            log.insert(log.begin() + static_cast<std::ptrdiff_t>(position), value);
            break;
        case 2:
            if (!log.empty()) log.erase(position, 1);
            break;
        default:
            if (data[at + 3] < 16) log.resize(position);
            break;
        }
    }
    const std::size_t dumpSize =
        data[1] == 255 ? seed.dump.size() : seed.dump.size() * data[1] / 255;

    const fuzzing::Run run;
    const auto path =
        fuzzing::WriteInput("r.log", reinterpret_cast<const std::uint8_t*>(log.data()), log.size());
    fuzzing::WriteInput("r.xdi", reinterpret_cast<const std::uint8_t*>(seed.dump.data()), dumpSize);

    fuzzing::Window window;
    sectorscope::FormDropFiles(window, {path});
    if (window.updateDepth != 0) __builtin_trap();
    // The log and dump are never touched; the image is bounded by what the log can claim.
    if (common::FileSize(path) != std::int64_t(log.size())) __builtin_trap();
    if (common::FileSize(fuzzing::PathOf("r.xdi")) != std::int64_t(dumpSize)) __builtin_trap();
    const auto imageSize = common::FileSize(fuzzing::PathOf("r.dsk"));
    const std::int64_t lines = std::int64_t(window.Report().Count()) + 2;
    if (imageSize > 0x10000 + lines * 0x10000) __builtin_trap();
    if (imageSize > 0 && std::uint64_t(imageSize) > sectorscope::OutputLimit(log.size() + dumpSize))
        __builtin_trap();
    return 0;
}
