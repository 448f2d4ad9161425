// The bundled samples are what a first run shows: each must analyse to its end,
// and no two may share the log and dump names derived from them.
#include <gtest/gtest.h>

#include <set>

#include "common/file_layer.h"
#include "common/tests/temp_folder.h"
#include "sectorscope/testing/run_command.h"
#include "tools/imagebuilder/generators.h"

using common::testing::TempFolder;

TEST(Samples, DistinctStemsAndEveryDiskImageAnalysesToTheEnd) {
    TempFolder folder;
    std::set<std::string> stems;
    std::vector<std::string> images;
    for (const auto& sample : imagebuilder::Samples()) {
        EXPECT_TRUE(stems.insert(common::ChangeFileExt(sample.fileName, "")).second)
            << sample.fileName;
        const auto* generator = imagebuilder::FindGenerator(sample.generator);
        ASSERT_NE(generator, nullptr) << sample.generator;
        const auto name = folder.File(sample.fileName);
        imagebuilder::WriteFile(name, generator->build(sample.params));
        if (sample.generator != "korvet" && sample.generator != "korvet-fdi")
            images.push_back(name);
    }
    ASSERT_FALSE(images.empty());
    std::vector<std::string> arguments = {"--log", "--dump"};
    arguments.insert(arguments.end(), images.begin(), images.end());
    const auto result = sectorscope::testing::RunCommand(SECTORSCOPE_CLI, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    for (const auto& image : images) {
        EXPECT_TRUE(common::FileExists(common::ChangeFileExt(image, ".log"))) << image;
        EXPECT_TRUE(common::FileExists(common::ChangeFileExt(image, ".xdi"))) << image;
    }
}
