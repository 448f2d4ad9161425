// The image builder's FDI kind: the fixtures and the bundled sample rest on it.
#include <gtest/gtest.h>

#include "sectorscope/testing/fdi_support.h"
#include "tools/imagebuilder/generators.h"

using namespace sectorscope;
using namespace sectorscope::fdi::testing;
using common::testing::TempFolder;

namespace {

imagebuilder::FdiImage FromParams(std::map<std::string, std::string> values) {
    return imagebuilder::FdiFromParams(imagebuilder::Params(std::move(values)));
}

// Keeps the R values in stored order, unsorted, so that a comparison shows the interleave too.
std::vector<int> Ids(const imagebuilder::FdiTrack& track) {
    std::vector<int> ids;
    for (const auto& sector : track.sectors) ids.push_back(sector.R);
    return ids;
}

} // namespace

TEST(FdiBuilder, ParametersShapeTheImage) {
    // Interleave 2 sets successive numbers two slots apart: 1, 2 and 3 go to slots 0, 2 and 4,
    // then 4 and 5 fill slots 1 and 3.
    EXPECT_EQ(Ids(FromParams({{"sectors", "5"}, {"interleave", "2"}}).tracks[0]),
              (std::vector<int>{1, 4, 2, 5, 3}));
    EXPECT_EQ(Ids(FromParams({{"sectors", "3"}, {"equalids", "1"}, {"firstid", "7"}}).tracks[0]),
              (std::vector<int>{7, 7, 7}));
    const auto empty = FromParams({{"cylinders", "2"}, {"heads", "2"}, {"empty", "1"}});
    ASSERT_EQ(empty.tracks.size(), 4u);
    EXPECT_TRUE(empty.tracks[1].sectors.empty());
    EXPECT_EQ(empty.tracks[2].sectors.size(), 9u);
    // The doubled backslashes leave the escapes as plain text in the parameter, so it is the
    // builder that has to turn them into CR, LF and "A".
    EXPECT_EQ(FromParams({{"comment", "a\\r\\nb\\x41"}}).comment, "a\r\nbA");

    const auto bytes = imagebuilder::BuildFdiFromParams(imagebuilder::Params(
        {{"cylinders", "1"}, {"heads", "1"}, {"sectors", "2"}, {"n", "0"}, {"extra", "4"}}));
    // 14 + 4 extra + 7 + 2 x 7 headers, an empty comment, 2 x 128 data bytes.
    ASSERT_EQ(bytes.size(), 14u + 4 + 21 + 1 + 256);
    // Both offsets are little-endian: the comment starts at 14 + 4 + 21 = 39, and the data at 40
    // because an empty comment still takes one byte.
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 39);
    EXPECT_EQ(bytes[10] | (bytes[11] << 8), 40);
    EXPECT_EQ(imagebuilder::BuildFdiFromParams(
                  imagebuilder::Params(std::map<std::string, std::string>{{"truncate", "100"}}))
                  .size(),
              100u);
}

TEST(FdiBuilder, BundledFdiSamplesAnalyseCleanAndRebuildExactly) {
    int fdiSamples = 0;
    for (const auto& sample : imagebuilder::Samples()) {
        if (sample.generator != "fdi") continue;
        // Counted so that the test cannot pass on a sample list without an FDI image.
        ++fdiSamples;
        SCOPED_TRACE(sample.fileName);
        TempFolder folder;
        const auto name = folder.File(sample.fileName);
        const auto bytes = imagebuilder::FindGenerator("fdi")->build(sample.params);
        AnalyseAndRebuild(name, bytes);
        // After the analysis and rebuild the file must still hold exactly the bytes that were
        // built.
        EXPECT_EQ(Read(name), bytes);
    }
    EXPECT_GE(fdiSamples, 1);
}
