// Any bytes as a Teledisk 1.x LZW stream: the decoder must end within the bound
// the codes allow. With the first byte odd, the rest is data instead: the image
// builder's encoder packs it, in blocks as small as one code, and the decoder
// must give it back.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sectorscope/teledisk/lzw.h"
#include "tools/imagebuilder/lzw_encoder.h"

namespace {

void DecodeAnything(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    sectorscope::LzwDecode({data, size}, out);
    // The i-th code of a block (from 1) gives at most i bytes, and no string
    // outgrows the table.
    const std::size_t codes = size * 2 / sectorscope::lzw::UnitsPerCode;
    const std::size_t longest = sectorscope::lzw::TableSize - sectorscope::lzw::FirstFreeCode + 1;
    if (out.size() > std::min(codes * (codes + 1) / 2, codes * longest)) __builtin_trap();
}

void RoundTrip(std::uint8_t mode, const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> plain(data, data + size);
    const std::size_t codesPerBlock = mode < 64 ? 1u + mode : imagebuilder::LzwCodesPerBlock;
    std::vector<std::uint8_t> out;
    const auto end = sectorscope::LzwDecode(imagebuilder::LzwCompress(plain, codesPerBlock), out);
    if (end != sectorscope::LzwEnd::StreamEnd || out != plain) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        RoundTrip(static_cast<std::uint8_t>(data[0] >> 1), data + 1, size - 1);
    else
        DecodeAnything(data + 1, size - 1);
    return 0;
}
