// Shared pieces of the FDI tests: building images, dropping files, reading results.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/testing/as_text.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/testing/drop.h"
#include "tools/imagebuilder/bytes.h"
#include "tools/imagebuilder/fdi.h"

namespace sectorscope::fdi::testing {

using Lines = std::vector<std::string>;
using imagebuilder::Bytes;

using common::testing::AsText;

inline void Write(const std::string& name, const Bytes& bytes) {
    common::testing::WriteBytes(name, AsText(bytes));
}

inline Bytes Read(const std::string& name) {
    return common::InFile(name).ReadAll();
}

using sectorscope::testing::Drop;
using sectorscope::testing::DropFile;

// Writes `bytes` as the image `name`, analyses it with dump and log (its data
// sizes must agree, or there is no dump), removes it and rebuilds it from the log.
inline Drop AnalyseAndRebuild(const std::string& name, const Bytes& bytes) {
    Write(name, bytes);
    {
        const auto analysis = DropFile(name, true, true);
        const auto& lines = analysis.Report();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Data Sizes are equal. OK."), lines.end());
    }
    common::testing::RemoveFile(name);
    return DropFile(common::ChangeFileExt(name, ".log"), false, false);
}

// A plain geometry with every sector of size code n numbered from 1.
inline imagebuilder::FdiImage Regular(int cylinders, int heads, int sectors, int n = 1) {
    return imagebuilder::FdiFromParams(
        imagebuilder::Params({{"cylinders", std::to_string(cylinders)},
                              {"heads", std::to_string(heads)},
                              {"sectors", std::to_string(sectors)},
                              {"n", std::to_string(n)}}));
}

inline imagebuilder::FdiSector Sector(std::uint8_t R, std::uint8_t N, std::uint8_t flags = 0) {
    imagebuilder::FdiSector sector;
    sector.R = R;
    sector.N = N;
    sector.Flags = flags;
    return sector;
}

inline Bytes Filled(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

// One cylinder, two heads: a track of two sectors numbered 2, 1 and an empty
// track; three bytes of extra info.
inline Bytes TinyImage() {
    imagebuilder::ByteWriter out;
    out.Text("FDI").U8(0).U16(1).U16(2).U16(0x2D).U16(0x30).U16(3);
    out.Fill(3, 0xEE);
    out.U32(0).U16(0).U8(2);
    out.U8(0).U8(0).U8(2).U8(0).U8(0x80).U16(0);
    out.U8(0).U8(0).U8(1).U8(1).U8(0x03).U16(0x80);
    out.U32(0x180).U16(0).U8(0);
    out.Text("Hi").U8(0);
    out.Fill(128, 0x22).Fill(256, 0x11);
    return out.Data();
}

} // namespace sectorscope::fdi::testing
