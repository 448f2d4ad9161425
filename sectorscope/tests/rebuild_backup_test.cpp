// A rebuild replaces the image named like its log, which is usually the very image that was
// analysed; a log does not carry all of it, so a differing image is kept beside the new one.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/file_layer.h"
#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/dispatch.h"
#include "sectorscope/testing/drop.h"
#include "tools/imagebuilder/generators.h"

namespace {

using common::testing::ReadBytes;
using common::testing::WriteBytes;
using Lines = std::vector<std::string>;
using sectorscope::testing::Drop;
using sectorscope::testing::DropFile;

struct Format {
    const char* generator;
    const char* extension;
};
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.generator;
}

class RebuildBackup : public ::testing::TestWithParam<Format> {
  protected:
    void SetUp() override {
        image = folder.File(std::string("x") + GetParam().extension);
        log = common::ChangeFileExt(image, ".log");
        backup = image + ".bak";
        const auto* generator = imagebuilder::FindGenerator(GetParam().generator);
        ASSERT_NE(generator, nullptr);
        imagebuilder::WriteFile(image, generator->build({}));
        ASSERT_EQ(DropFile(image, true, true).result.Outcome, sectorscope::DropOutcome::Handled);
        // The first rebuild settles the image on what the log can say.
        ASSERT_EQ(DropFile(log, false, false).result.Outcome, sectorscope::DropOutcome::Handled);
        rebuilt = ReadBytes(image);
        std::filesystem::remove(common::ToPath(backup));
    }

    // The report's end after "saved as" and the image's name.
    static Lines Tail(const Drop& drop, std::size_t count) {
        const auto& lines = drop.Report();
        return Lines(lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())),
                     lines.end());
    }

    common::testing::DiskFolder folder;
    std::string image, log, backup, rebuilt;
};

TEST_P(RebuildBackup, AnEqualImageIsReplacedWithoutABackup) {
    const auto drop = DropFile(log, false, false);
    ASSERT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Handled) << drop.result.Detail;
    EXPECT_EQ(drop.Report().back(), image);
    EXPECT_FALSE(common::FileExists(backup));
    EXPECT_EQ(ReadBytes(image), rebuilt);
}

TEST_P(RebuildBackup, ADifferingImageIsKeptAndSaid) {
    for (const bool olderBackup : {false, true}) {
        SCOPED_TRACE(olderBackup ? "an older backup is replaced" : "no backup before");
        if (olderBackup) WriteBytes(backup, "OLDER");
        WriteBytes(image, "OLD IMAGE");
        const auto drop = DropFile(log, false, false);
        ASSERT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Handled) << drop.result.Detail;
        EXPECT_EQ(Tail(drop, 3), (Lines{image, "Previous image kept as: ", backup}));
        EXPECT_EQ(ReadBytes(backup), "OLD IMAGE");
        EXPECT_EQ(ReadBytes(image), rebuilt);
    }
}

TEST_P(RebuildBackup, ABackupThatCannotBeWrittenReplacesNothing) {
    WriteBytes(image, "OLD IMAGE");
    std::filesystem::create_directory(common::ToPath(backup));
    const auto drop = DropFile(log, false, false);
    EXPECT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Failed);
    EXPECT_NE(drop.result.Detail.find(backup), std::string::npos) << drop.result.Detail;
    EXPECT_EQ(ReadBytes(image), "OLD IMAGE");
    EXPECT_NE(drop.Report().back(), image); // no "saved as" lines
    const auto entries = folder.Entries();
    EXPECT_EQ(entries.size(), 4u); // image, log, dump and the folder: no temporary left
}

#ifndef _WIN32
// An image name that is a symbolic link may lead to any file the run can read: the backup
// is the link itself, the file it leads to is neither read nor changed, and the rebuilt
// image takes the link's place.
TEST_P(RebuildBackup, AnImageThatIsALinkIsKeptAsThatLinkUnread) {
    common::testing::DiskFolder elsewhere;
    const auto linked = elsewhere.File("linked");
    WriteBytes(linked, "LINKED FILE");
    std::filesystem::remove(common::ToPath(image));
    std::filesystem::create_symlink(common::ToPath(linked), common::ToPath(image));
    const auto drop = DropFile(log, false, false);
    ASSERT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Handled) << drop.result.Detail;
    EXPECT_EQ(Tail(drop, 3), (Lines{image, "Previous image kept as: ", backup}));
    EXPECT_EQ(drop.result.Written, (Lines{image, backup}));
    ASSERT_TRUE(std::filesystem::is_symlink(common::ToPath(backup)));
    EXPECT_EQ(std::filesystem::read_symlink(common::ToPath(backup)), common::ToPath(linked));
    EXPECT_FALSE(std::filesystem::is_symlink(common::ToPath(image)));
    EXPECT_EQ(ReadBytes(image), rebuilt);
    EXPECT_EQ(ReadBytes(linked), "LINKED FILE");
}
#endif

#ifndef _WIN32
// What a rebuild reads is never read through a link, which could carry another user's file
// into an image anyone may read: the log, the dump and an FDI's raw data file are refused
// with their names, and the image stays as it was.
TEST_P(RebuildBackup, ALogOrDataFileThatIsALinkIsRefused) {
    common::testing::DiskFolder elsewhere;
    WriteBytes(image, "OLD IMAGE");
    const auto expectRefused = [&](const std::string& name) {
        SCOPED_TRACE(name);
        const auto drop = DropFile(log, false, false);
        EXPECT_EQ(drop.result.Outcome, sectorscope::DropOutcome::Failed);
        EXPECT_EQ(drop.result.Detail, name + ": cannot open: it is a symbolic link");
        EXPECT_EQ(ReadBytes(image), "OLD IMAGE");
        EXPECT_FALSE(common::FileExists(backup));
    };
    if (std::string(GetParam().extension) == ".fdi") {
        // A raw data file beside the log is read in place of the dump.
        const auto raw = common::ChangeFileExt(log, ".dsk");
        WriteBytes(elsewhere.File("x.dsk"), std::string(16, 'S'));
        std::filesystem::create_symlink(common::ToPath(elsewhere.File("x.dsk")),
                                        common::ToPath(raw));
        expectRefused(raw);
        std::filesystem::remove(common::ToPath(raw));
    }
    for (const auto& name : {common::ChangeFileExt(log, ".xdi"), log}) {
        const auto moved = elsewhere.File(common::ExtractFileName(name));
        std::filesystem::rename(common::ToPath(name), common::ToPath(moved));
        std::filesystem::create_symlink(common::ToPath(moved), common::ToPath(name));
        expectRefused(name);
        // Back as a file, so that only the next one stops the rebuild.
        std::filesystem::remove(common::ToPath(name));
        std::filesystem::rename(common::ToPath(moved), common::ToPath(name));
    }
    ASSERT_EQ(DropFile(log, false, false).result.Outcome, sectorscope::DropOutcome::Handled);
    EXPECT_EQ(ReadBytes(image), rebuilt);
}

// Two rebuilds of one log at the same time (two terminals, two cron jobs): the image
// replaced is kept, once, and never overwritten by the other run's rebuilt image.
TEST_P(RebuildBackup, TwoRebuildsAtOnceKeepTheReplacedImage) {
    using common::testing::ShellQuote;
    const auto run = [&](const char* out) {
        return ShellQuote(SECTORSCOPE_CLI) + " --json " + ShellQuote(log) + " >" +
               ShellQuote(folder.File(out));
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        WriteBytes(image, "OLD IMAGE");
        std::filesystem::remove(common::ToPath(backup));
        ASSERT_EQ(std::system((run("a.json") + " & " + run("b.json") + " & wait").c_str()), 0);
        int backups = 0;
        for (const char* out : {"a.json", "b.json"}) {
            const auto record = nlohmann::json::parse(ReadBytes(folder.File(out)));
            EXPECT_EQ(record.at("outcome"), "ok");
            backups += record.at("backup").is_null() ? 0 : 1;
        }
        EXPECT_EQ(backups, 1);
        EXPECT_EQ(ReadBytes(backup), "OLD IMAGE");
        EXPECT_EQ(ReadBytes(image), rebuilt);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Formats, RebuildBackup,
                         ::testing::Values(Format{"fdi", ".fdi"}, Format{"dsk", ".dsk"},
                                           Format{"edsk", ".dsk"}),
                         [](const auto& info) { return std::string(info.param.generator); });

} // namespace
