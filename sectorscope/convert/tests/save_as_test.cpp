// "Save as..." as both windows run it: what it offers after an analysis and what the
// window is told when it has written, lost or refused.
#include "sectorscope/convert/save_as.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"
#include "sectorscope/testing/convert_support.h"
#include "tools/imagebuilder/generators.h"

using namespace converttest;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using convert::Target;

namespace {

// Checks what a user of "Save as..." is offered and told. Build writes generated images to a
// temporary folder; the tests then ask Savable about their analyses, or pass the file names to
// SaveAs and read its status line and message. The files left on disk are checked as well, both
// the backup of an earlier file and the absence of a refused one.
void Build(const std::string& name, const std::string& generator,
           std::map<std::string, std::string> params) {
    WriteBytes(name, AsText(imagebuilder::FindGenerator(generator)->build(
                         imagebuilder::Params(std::move(params)))));
}

} // namespace

TEST(SaveAs, OnlyAnAnalysisThatRanToItsEndIsOffered) {
    TempFolder folder;
    Build(folder.File("good.td0"), "td0", {{"cylinders", "2"}});
    Build(folder.File("broken.td0"), "td0", {{"cylinders", "2"}, {"badtrack", "1"}});
    Build(folder.File("other.bin"), "raw", {{"text", "nothing"}, {"size", "100"}});
    EXPECT_TRUE(convert::Savable(Analyse(folder.File("good.td0"))));
    // The wrong track checksum breaks off the analysis, and a disk known only in part must not be
    // offered for saving.
    EXPECT_FALSE(convert::Savable(Analyse(folder.File("broken.td0"))));
    EXPECT_FALSE(convert::Savable(Analyse(folder.File("other.bin"))));
    EXPECT_FALSE(convert::Savable(Analyse(folder.File("missing.td0"))));

    EXPECT_EQ(convert::ProposedName("/a/disk.td0", Target::Edsk), "/a/disk.dsk");
    // The word is added only where the new extension would give the source's own name; the raw
    // name next to it needs none.
    EXPECT_EQ(convert::ProposedName("/a/disk.dsk", Target::Edsk), "/a/disk-converted.dsk");
    EXPECT_EQ(convert::ProposedName("/a/disk.dsk", Target::Raw), "/a/disk.img");
}

TEST(SaveAs, TheStatusSaysWhatWasWrittenAndABoxListsWhatWasLost) {
    TempFolder folder;
    const std::string image = folder.File("disk.td0");
    Build(image, "td0", {{"cylinders", "2"}, {"comment", "Games disk"}});

    const auto fdi = convert::SaveAs(image, Target::Fdi, folder.File("disk.fdi"));
    EXPECT_TRUE(fdi.Written);
    // The comment fits into FDI, so nothing is lost and the message stays empty.
    EXPECT_EQ(fdi.Status, "Saved as FDI: disk.fdi - nothing lost");
    EXPECT_EQ(fdi.Message, "");

    // A file already under the target's name makes SaveAs keep it as a backup, which the message
    // must then mention.
    WriteBytes(folder.File("disk.dsk"), "an earlier file");
    const auto edsk = convert::SaveAs(image, Target::Edsk, folder.File("disk.dsk"));
    EXPECT_TRUE(edsk.Written);
    EXPECT_EQ(edsk.Status, "Saved as EDSK: disk.dsk - 1 kind lost");
    // The status has the bare file name, the message the full path. The 10 bytes are the length of
    // "Games disk".
    EXPECT_EQ(edsk.Message, "Saved as EDSK: " + folder.File("disk.dsk") +
                                "\r\n\r\nWhat EDSK could not carry:\r\ncomment dropped (EDSK has "
                                "no place for 10 bytes)\r\n\r\nPrevious file kept as: " +
                                folder.File("disk.dsk.bak"));
    EXPECT_EQ(ReadBytes(folder.File("disk.dsk.bak")), "an earlier file");

    const std::string same = folder.File("same.fdi");
    // Two sectors with one id cannot be told apart in a raw image, so this disk is certain to be
    // refused.
    Build(same, "fdi", {{"equalids", "1"}});
    const auto raw = convert::SaveAs(same, Target::Raw, folder.File("same.img"));
    EXPECT_FALSE(raw.Written);
    EXPECT_EQ(raw.Status, "Not saved as raw image");
    EXPECT_EQ(raw.Message, "Not saved as raw image: a raw image takes only a regular disk: track "
                           "C0 H0 has sector id #01 twice");
    EXPECT_FALSE(common::FileExists(folder.File("same.img")));

    // The source is an FDI image and would suit the target, so the only ground for refusal is that
    // both names are the same file.
    const auto onItself = convert::SaveAs(same, Target::Fdi, same);
    EXPECT_FALSE(onItself.Written);
    EXPECT_NE(onItself.Message.find(convert::TargetIsSource), std::string::npos);
}
