// The bundled samples are what a first run shows: each must analyse to its end,
// and no two may share the log and dump names derived from them.
#include <gtest/gtest.h>

#include <set>

#include "common/file_layer.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/generators.h"

using TempFolder = common::testing::DiskFolder;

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
    const auto result = common::testing::RunCommand(SECTORSCOPE_CLI, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    for (const auto& image : images) {
        EXPECT_TRUE(common::FileExists(common::ChangeFileExt(image, ".log"))) << image;
        EXPECT_TRUE(common::FileExists(common::ChangeFileExt(image, ".xdi"))) << image;
    }
}

// A Teledisk analysis moves the progress minimum to where its tracks begin; the
// track-indexed analyses and rebuilds that follow must count from 0 again.
TEST(Samples, ProgressStartsFromZeroAfterATelediskAnalysis) {
    TempFolder folder;
    std::string teledisk;
    std::vector<std::string> others;
    for (const auto& sample : imagebuilder::Samples()) {
        const auto name = folder.File(sample.fileName);
        imagebuilder::WriteFile(
            name, imagebuilder::FindGenerator(sample.generator)->build(sample.params));
        if (sample.generator == "td0" && sample.params.Has("comment"))
            teledisk = name; // its tracks begin behind the comment
        else if (sample.generator == "fdi" || sample.generator == "dsk")
            others.push_back(name);
    }
    ASSERT_FALSE(teledisk.empty());
    ASSERT_EQ(others.size(), 2u);
    sectorscope::testing::RecordingWindow window;
    window.dumpWanted = window.logWanted = true;
    for (const auto& image : others) {
        sectorscope::FormDropFiles(window, {image});
        const auto log = common::ChangeFileExt(image, ".log");
        for (const auto& name : {image, log}) {
            sectorscope::FormDropFiles(window, {teledisk});
            ASSERT_GT(window.progressMin, 0);
            sectorscope::FormDropFiles(window, {name});
            EXPECT_TRUE(window.errors.empty());
            EXPECT_EQ(window.progressMin, 0) << name;
        }
    }
}
