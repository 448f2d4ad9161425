// Others read our targets as we do: libdsk's tools the EDSK and raw images, our own
// FDI rebuild the FDI images; and a real Teledisk 1.x image converts whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/testing/convert_support.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/generators.h"

using namespace converttest;
using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;
using convert::Target;
using DiskFolder = common::testing::DiskFolder;

namespace {

// Converts built and sampled disk images and lets a second reader judge the result. Images go to
// temporary folders, ConvertedBeside analyses and converts them there, and Peer runs libdsk's
// programs on what was written. Comparisons use raw bytes, or the sector views that ViewsByPlace
// groups by cylinder and head. The FDI test takes another path: it analyses the converted image
// with its log and then drops that log to rebuild it. The tests share no state, since each makes
// its own folders.
Bytes Built(const std::string& generator, std::map<std::string, std::string> params) {
    return imagebuilder::FindGenerator(generator)->build(imagebuilder::Params(std::move(params)));
}

// The image converted beside itself (a DSK source under another name).
std::string ConvertedBeside(const std::string& source, Target target) {
    const DropResult drop = Analyse(source);
    // The added word keeps the two names apart: cpc.dsk converted to EDSK would otherwise be
    // written over its own source, which the conversion refuses.
    const std::string name = common::ChangeFileExt(source, "") + "-converted" +
                             std::string(convert::InfoOf(target).Extension);
    const auto result = convert::ConvertDrop(source, drop, target, name);
    // A refusal does not stop the caller: the name is returned all the same, so the steps after it
    // fail as well and the reason is printed here.
    EXPECT_EQ(result.Written, name) << result.Refused;
    return name;
}

// The first argument is the program and the rest are passed to it, so the list must not be empty.
// A status other than 0 fails the test with the program's error text, but the output is still
// returned.
std::string Peer(const std::vector<std::string>& arguments) {
    const auto run = RunCommand(arguments.front(), {arguments.begin() + 1, arguments.end()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

} // namespace

TEST(ConvertPeer, LibdskReadsOurExtendedDskAndRawImagesAsWeDo) {
    REQUIRE_PEER_PROGRAMS("libdsk-utils", "dskid", "dsktrans");
    const struct {
        std::string What;
        std::string File;
        Bytes Image;
        std::string Format;
        std::vector<std::string> Fields;
    } cases[] = {
        {"Teledisk 40 x 2 x 9 x 512",
         "pc.td0",
         Built("td0", {{"packed", "1"}}),
         "ibm360",
         {"Cylinders:     40", "Heads:          2", "Sectors:        9", "Sector size:  512"}},
        {"FDI 80 x 2 x 9 x 512",
         "pc.fdi",
         Built("fdi", {{"cylinders", "80"}, {"heads", "2"}, {"interleave", "2"}, {"flags", "4"}}),
         "ibm720",
         {"Cylinders:     80", "Heads:          2", "Sectors:        9"}},
        {"CPC data disk",
         "cpc.dsk",
         Built("dsk", {{"tracks", "40"}}),
         "cpcdata",
         {"Cylinders:     40", "Heads:          1", "Sectors:        9", "First sector: 193"}},
    };
    // Every case goes through both EDSK and raw, so that the two conversions of one source can be
    // checked against each other through libdsk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        DiskFolder folder;
        const std::string source = folder.File(c.File);
        WriteBytes(source, AsText(c.Image));
        const std::string edsk = ConvertedBeside(source, Target::Edsk);
        const std::string raw = ConvertedBeside(source, Target::Raw);

        // The type is forced, so the driver's name in the answer shows that the file was opened as
        // an extended image and not as a plain one.
        const std::string view = Peer({"dskid", "-type", "edsk", edsk});
        EXPECT_NE(view.find("Extended .DSK driver"), std::string::npos) << view;
        for (const auto& field : c.Fields) EXPECT_NE(view.find(field), std::string::npos) << field;

        // Their raw image of our EDSK is ours, byte for byte.
        const std::string peerRaw = folder.File("peer.raw");
        Peer({"dsktrans", "-itype", "edsk", edsk, "-otype", "raw", peerRaw, "-format", c.Format});
        EXPECT_TRUE(ReadBytes(peerRaw) == ReadBytes(raw));

        // Our raw image made their EDSK carries every sector's bytes where ours does.
        const std::string peerEdsk = folder.File("peer.dsk");
        // A raw image holds no geometry, so libdsk has to be told the format by name.
        Peer({"dsktrans", "-itype", "raw", raw, "-format", c.Format, "-otype", "edsk", peerEdsk});
        const auto ours = ViewsByPlace(Analyse(edsk).Disk);
        const auto theirs = ViewsByPlace(Analyse(peerEdsk).Disk);
        ASSERT_EQ(ours.size(), theirs.size());
        // Only our sectors are sorted by id, as an EDSK made from an interleaved source may list
        // them in another order. Theirs are compared as they stand, so they must already ascend.
        // Marks are not compared, because a raw image has no room for them.
        for (const auto& [place, views] : ours) {
            auto sorted = views;
            std::sort(sorted.begin(), sorted.end(),
                      [](const View& a, const View& b) { return a.R < b.R; });
            ASSERT_EQ(sorted.size(), theirs.at(place).size());
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                EXPECT_EQ(sorted[i].R, theirs.at(place)[i].R);
                EXPECT_TRUE(sorted[i].Data == theirs.at(place)[i].Data);
            }
        }
    }

    // Sectors whose data failed their CRC fail it for libdsk too.
    DiskFolder folder;
    const std::string source = folder.File("bad.fdi");
    WriteBytes(source, AsText(Built("fdi", {{"cylinders", "80"}, {"heads", "2"}, {"flags", "0"}})));
    const std::string edsk = ConvertedBeside(source, Target::Edsk);
    // Run without Peer, which would fail the test on the very status that is expected here.
    const auto run = RunCommand("dsktrans", {"-itype", "edsk", edsk, "-otype", "raw",
                                             folder.File("peer.raw"), "-format", "ibm720"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE((run.out + run.err).find("Data error"), std::string::npos) << run.err;
}

// Our FDI images go through our own rebuild: analysed with their log and dump, the log
// rebuilds each one byte for byte, and no backup is needed.
TEST(ConvertPeer, OurFdiRebuildGivesBackEachFdiWeWrite) {
    const struct {
        std::string What;
        std::string File;
        Bytes Image;
    } cases[] = {
        {"Teledisk with a comment of two lines", "a.td0",
         Built("td0", {{"cylinders", "3"}, {"packed", "1"}, {"comment", "Sample|second line"}})},
        {"Teledisk states", "b.td0", sectorscope::testing::TelediskStates().Bytes},
        {"EDSK states", "c.dsk", sectorscope::testing::EdskStates().Bytes},
        {"FDI worn", "d.fdi", Built("fdi-worn", {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        DiskFolder folder;
        const std::string source = folder.File(c.File);
        WriteBytes(source, AsText(c.Image));
        const std::string fdi = ConvertedBeside(source, Target::Fdi);
        // Read before the analysis and the rebuild, since the last check needs the bytes as the
        // conversion left them.
        const std::string written = ReadBytes(fdi);

        sectorscope::testing::RecordingWindow window;
        // The log is what gets dropped next, so without it there would be nothing to rebuild from.
        window.dumpWanted = window.logWanted = true;
        ASSERT_EQ(FormDropFiles(window, {fdi}).Outcome, DropOutcome::Handled);
        // A second window keeps the wishes and records of the analysis out of the rebuild.
        sectorscope::testing::RecordingWindow rebuildWindow;
        const DropResult rebuilt = FormDropFiles(rebuildWindow, {LogFileName(fdi)});
        ASSERT_EQ(rebuilt.Outcome, DropOutcome::Handled) << rebuilt.Detail;
        EXPECT_TRUE(rebuilt.Backup.empty()) << "the rebuild differs from our FDI";
        EXPECT_TRUE(ReadBytes(fdi) == written);
    }
}

// A real Teledisk 1.05 image with advanced (LZW) compression: its EDSK holds every sector
// the analysis found, and its raw image is its dump.
TEST(ConvertPeer, ARealTelediskImageConvertsToExtendedDskAndRaw) {
    const std::string sample = std::string(SHARED_FIXTURES) + "/teledisk-1.05-advanced.td0";
    DiskFolder folder;
    REQUIRE_SAMPLE_FILE(sample);
    const std::string source = folder.File("real.td0");
    // The sample is copied because conversions, log and dump are named after the source and would
    // otherwise land among the fixtures.
    WriteBytes(source, ReadBytes(sample));
    // This must come before the raw comparison, which reads the dump lying beside the source.
    const DropResult analysed = Analyse(source, true);
    ASSERT_EQ(analysed.Outcome, DropOutcome::Handled) << analysed.Detail;

    const std::string raw = ConvertedBeside(source, Target::Raw);
    EXPECT_TRUE(ReadBytes(raw) == ReadBytes(DumpFileName(source)));

    const std::string edsk = ConvertedBeside(source, Target::Edsk);
    const DropResult back = Analyse(edsk);
    ASSERT_EQ(back.Outcome, DropOutcome::Handled) << back.Detail;
    // The loop below walks only the places found in the EDSK, so a track lost as a whole would go
    // unseen there; the total catches it.
    EXPECT_EQ(back.Disk.Sectors().size(), analysed.Disk.Sectors().size());
    const auto before = ViewsByPlace(analysed.Disk);
    for (const auto& [place, views] : ViewsByPlace(back.Disk)) {
        ASSERT_EQ(views.size(), before.at(place).size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i].R, before.at(place)[i].R);
            // Marks must survive here as well, since both sides are our own analyses and no raw
            // image lies between them.
            EXPECT_EQ(views[i].Marks, before.at(place)[i].Marks);
            EXPECT_TRUE(views[i].Data == before.at(place)[i].Data);
        }
    }
}
