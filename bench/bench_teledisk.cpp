// LZHUF decoding of a compressed 1.44 MB Teledisk image: our callback decoder
// against a plain one that reads and writes memory directly, and the whole
// analysis with its dump; then the same disk packed with LZW as Teledisk 1.x did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "sectorscope/dispatch.h"
#include "sectorscope/teledisk/lzhuf.h"
#include "sectorscope/teledisk/lzw.h"
#include "sectorscope/teledisk/td0_analysis.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/lzhuf_encoder.h"
#include "tools/imagebuilder/lzw_encoder.h"
#include "tools/imagebuilder/td0.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The reference: the same algorithm with the input and output as plain arrays.
Bytes PlainLzhDecode(const std::uint8_t* in, std::size_t size) {
    constexpr int N = 314, T = 627, R = 626;
    std::array<std::uint16_t, T + 1> freq;
    std::array<std::uint16_t, T> son;
    std::array<std::uint16_t, T + N> prnt;
    std::array<std::uint8_t, 4096> ring;
    static constexpr auto tables = sectorscope::lzh::MakeDistanceTables();
    for (int i = 0; i < 4036; ++i) ring[i] = ' ';
    for (int i = 4036; i < 4096; ++i) ring[i] = 0;
    for (int i = 0; i < N; ++i) {
        freq[i] = 1;
        son[i] = static_cast<std::uint16_t>(i + T);
        prnt[i + T] = static_cast<std::uint16_t>(i);
    }
    for (int i = 0, j = N; j <= R; i += 2, ++j) {
        freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        son[j] = static_cast<std::uint16_t>(i);
        prnt[i] = prnt[i + 1] = static_cast<std::uint16_t>(j);
    }
    freq[T] = 0xFFFF;
    prnt[R] = 0;

    Bytes out;
    out.reserve(size * 4);
    std::size_t pos = 0;
    unsigned buf = 0, len = 0;
    const auto fill = [&] {
        while (len <= 8) {
            if (pos == size) return false;
            buf |= static_cast<unsigned>(in[pos++]) << (8 - len);
            len += 8;
        }
        return true;
    };
    int r = 4036;
    for (;;) {
        int c = son[R];
        bool ok = true;
        while (c < T) {
            if (!fill()) {
                ok = false;
                break;
            }
            c = son[c + ((buf >> 15) & 1)];
            buf = (buf << 1) & 0xFFFF;
            --len;
        }
        if (!ok) break;
        c -= T;
        // Model update.
        if (freq[R] == 0x8000) {
            int j = 0;
            for (int i = 0; i < T; ++i)
                if (son[i] >= T) {
                    freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
                    son[j] = son[i];
                    ++j;
                }
            for (int i = 0, k2 = N; k2 < T; i += 2, ++k2) {
                const auto f = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
                int k = k2 - 1;
                while (f < freq[k]) --k;
                ++k;
                for (int m = k2; m > k; --m) {
                    freq[m] = freq[m - 1];
                    son[m] = son[m - 1];
                }
                freq[k] = f;
                son[k] = static_cast<std::uint16_t>(i);
            }
            for (int i = 0; i < T; ++i) {
                const int k = son[i];
                prnt[k] = static_cast<std::uint16_t>(i);
                if (k < T) prnt[k + 1] = static_cast<std::uint16_t>(i);
            }
        }
        int n = prnt[c + T];
        do {
            const auto k = static_cast<std::uint16_t>(++freq[n]);
            if (k > freq[n + 1]) {
                int l = n + 1;
                while (k > freq[l + 1]) ++l;
                freq[n] = freq[l];
                freq[l] = k;
                const int i = son[n];
                prnt[i] = static_cast<std::uint16_t>(l);
                if (i < T) prnt[i + 1] = static_cast<std::uint16_t>(l);
                const int j = son[l];
                son[l] = static_cast<std::uint16_t>(i);
                prnt[j] = static_cast<std::uint16_t>(n);
                if (j < T) prnt[j + 1] = static_cast<std::uint16_t>(n);
                son[n] = static_cast<std::uint16_t>(j);
                n = l;
            }
            n = prnt[n];
        } while (n != 0);
        if (c < 256) {
            out.push_back(static_cast<std::uint8_t>(c));
            ring[r] = static_cast<std::uint8_t>(c);
            r = (r + 1) & 4095;
            continue;
        }
        if (!fill()) break;
        int b = static_cast<int>(buf >> 8);
        buf = (buf << 8) & 0xFFFF;
        len -= 8;
        const int upper = tables.Upper[b];
        for (int n = tables.Length[b] - 2; n > 0; --n) {
            if (!fill()) return out;
            b = (b << 1) | static_cast<int>((buf >> 15) & 1);
            buf = (buf << 1) & 0xFFFF;
            --len;
        }
        const int start = (r - ((upper << 6) | (b & 0x3F)) - 1) & 4095;
        for (int k = 0, count = c - 253; k < count; ++k) {
            const std::uint8_t byte = ring[(start + k) & 4095];
            out.push_back(byte);
            ring[r] = byte;
            r = (r + 1) & 4095;
        }
    }
    return out;
}

Bytes OurLzhDecode(const Bytes& in) {
    Bytes out;
    out.reserve(in.size() * 4);
    std::size_t pos = 0;
    auto read = [&](std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        actual = static_cast<std::uint16_t>(std::min<std::size_t>(count, in.size() - pos));
        std::copy_n(in.data() + pos, actual, buffer);
        pos += actual;
    };
    auto write = [&](const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actual) {
        if (count == 1)
            out.push_back(*buffer);
        else
            out.insert(out.end(), buffer, buffer + count);
        actual = count;
    };
    sectorscope::LzhDecode(read, write);
    return out;
}

// A 1.44 MB disk (80 cylinders, 2 heads, 18 sectors of 512 bytes), packed as
// the version says: LZW below 20, LZHUF from it on.
imagebuilder::td0::Image PackedDisk(std::uint8_t version) {
    imagebuilder::td0::Geometry geometry;
    geometry.cylinders = 80;
    geometry.sectors = 18;
    auto image = imagebuilder::td0::Regular(geometry);
    image.Packed = true;
    image.Version = version;
    return image;
}

struct Image {
    imagebuilder::td0::Image image;
    Bytes area;
    Bytes stream;
    Bytes file;
    Image() {
        image = PackedDisk(0x15);
        area = imagebuilder::td0::DataArea(image);
        stream = imagebuilder::LzhCompress(area);
        file = imagebuilder::td0::Build(image);
        if (PlainLzhDecode(stream.data(), stream.size()) != area || OurLzhDecode(stream) != area)
            std::abort();
    }
};

const Image& TheImage() {
    static const Image image;
    return image;
}

void BM_LzhDecodeOurs(benchmark::State& state) {
    const auto& image = TheImage();
    for (auto _ : state) benchmark::DoNotOptimize(OurLzhDecode(image.stream));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.area.size()));
}
BENCHMARK(BM_LzhDecodeOurs)->Unit(benchmark::kMillisecond);

void BM_LzhDecodePlain(benchmark::State& state) {
    const auto& image = TheImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainLzhDecode(image.stream.data(), image.stream.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.area.size()));
}
BENCHMARK(BM_LzhDecodePlain)->Unit(benchmark::kMillisecond);

void AnalyzeWithDump(benchmark::State& state, const Bytes& file, std::size_t areaSize) {
    const auto folder = std::filesystem::temp_directory_path() / "bench-teledisk";
    std::filesystem::create_directories(folder);
    const std::string name = (folder / "disk.td0").string();
    imagebuilder::WriteFile(name, file);
    for (auto _ : state) {
        sectorscope::testing::RecordingWindow window;
        window.dumpWanted = true;
        sectorscope::DropContext context(window);
        context.FileName = name;
        sectorscope::AnalyzeTD0(context);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * areaSize));
    std::filesystem::remove_all(folder);
}

void BM_AnalyzeTD0WithDump(benchmark::State& state) {
    AnalyzeWithDump(state, TheImage().file, TheImage().area.size());
}
BENCHMARK(BM_AnalyzeTD0WithDump)->Unit(benchmark::kMillisecond);

// The same disk as Teledisk 1.x packed it: LZW.
struct LzwImage {
    Bytes area;
    Bytes stream;
    Bytes file;
    LzwImage() {
        const auto image = PackedDisk(0x0B);
        area = imagebuilder::td0::DataArea(image);
        stream = imagebuilder::LzwCompress(area);
        file = imagebuilder::td0::Build(image);
        Bytes check;
        if (sectorscope::LzwDecode(stream, check) != sectorscope::LzwEnd::StreamEnd ||
            check != area)
            std::abort();
    }
};

const LzwImage& TheLzwImage() {
    static const LzwImage image;
    return image;
}

void BM_LzwDecode(benchmark::State& state) {
    const auto& image = TheLzwImage();
    for (auto _ : state) {
        Bytes out;
        sectorscope::LzwDecode(image.stream, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.area.size()));
}
BENCHMARK(BM_LzwDecode)->Unit(benchmark::kMillisecond);

void BM_AnalyzeTD0LzwWithDump(benchmark::State& state) {
    AnalyzeWithDump(state, TheLzwImage().file, TheLzwImage().area.size());
}
BENCHMARK(BM_AnalyzeTD0LzwWithDump)->Unit(benchmark::kMillisecond);

} // namespace
