#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "sectorscope/testing/fdi_support.h"
#include "sectorscope/fdi/fdi_analysis.h"
#include "sectorscope/report/number_text.h"

using namespace sectorscope;
using namespace sectorscope::fdi::testing;
using common::testing::TempFolder;
using imagebuilder::FdiImage;
using sectorscope::testing::RecordingWindow;

namespace {

const std::string ContactLine =
    "Please write to me on: sectorscope@users.noreply.example and attach your files!";

// Lines 0 to 9 of an FDI report.
Lines LogHead(int cylinders, int heads, int commentOffset, int dataOffset,
              const std::string& protect = "Disk Write Protect - Off.") {
    return {"Analyze file: disk.fdi",
            "FDI file detected.",
            "",
            "FDI signature - OK!",
            protect,
            "Cylinders num - #" + Hex4(cylinders),
            "Heads num - #" + Hex4(heads),
            "Comment offset - #" + Hex4(commentOffset),
            "Data offset - #" + Hex4(dataOffset),
            "Extra Info length - #0000"};
}

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines as a saved report holds them.
common::LogText Saved(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return common::LogText(std::move(text));
}

struct LoggedSector {
    int R;
    std::string length; // as the log shows it
    int flags = 0;
};

Lines TrackLines(int cylinder, int head, const std::vector<LoggedSector>& sectors) {
    Lines lines = {"C-#" + Hex4(cylinder) + " H-#" + Hex4(head) + " TrkOffset-#00000000 SecNum-#" +
                       Hex2(static_cast<int>(sectors.size())),
                   ""};
    if (sectors.empty()) return lines;
    lines.push_back("Sectors analyze:");
    for (const auto& s : sectors)
        lines.push_back("C-#" + Hex2(cylinder) + " H-#" + Hex2(head) + " SecNum-#" + Hex2(s.R) +
                        " SecLen-#" + s.length + " Flags-" + ByteToBin(s.flags) +
                        " SecOffset-#0000");
    lines.push_back("");
    return lines;
}

struct Rebuilt {
    TempFolder folder;
    std::string log = folder.File("disk.log");
    std::string image = folder.File("disk.fdi");
    std::unique_ptr<Drop> drop;

    // Writes the log (and the data file as .xdi, or .dsk) and drops the log.
    Rebuilt(const Lines& lines, const Bytes& data, bool asDsk = false,
            const std::string& existingImage = {}) {
        std::string text;
        for (const auto& line : lines) text += line + "\r\n";
        common::testing::WriteBytes(log, text);
        Write(folder.File(asDsk ? "disk.dsk" : "disk.xdi"), data);
        if (!existingImage.empty()) common::testing::WriteBytes(image, existingImage);
        drop = std::make_unique<Drop>(DropFile(log, false, false));
    }
    const Lines& Report() const { return drop->Report(); }
    // The report after the dispatcher's seven lines.
    Lines own() const { return Lines(Report().begin() + 8, Report().end()); }
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(FdiRebuild, TinyImageRebuildsWithTheGoldenReport) {
    TempFolder folder;
    const auto image = folder.File("tiny.fdi");
    const auto log = folder.File("tiny.log");
    Write(image, TinyImage());
    auto analysis = DropFile(image, true, true);
    ASSERT_EQ(analysis.result.Outcome, DropOutcome::Handled);
    common::testing::RemoveFile(image);

    auto rebuild = DropFile(log, false, true);
    ASSERT_EQ(rebuild.result.Outcome, DropOutcome::Handled) << rebuild.result.Detail;
    const Lines golden = {
        "Image file recovering from .xdi file.",
        "",
        log + " - OK!",
        folder.File("tiny.xdi") + " - OK!",
        "",
        "Analyze file: " + log,
        "FDI information found. Continue analyze.",
        "",
        "Disk Write Protect - Off.",
        "Cylinders num - #0001",
        "Heads num - #0002",
        "Comment offset - #002D",
        "Data offset - #0030",
        "Extra Info length - #0003",
        "Disk Comment: Hi",
        "",
        "Track Header analyze:",
        "C-#0000 H-#0000 TrkOffset-#00000000 SecNum-#02",
        "",
        "Sectors analyze:",
        "C-#00 H-#00 SecNum-#02 SecLen-#0080 Flags-10000000 SecOffset-#0000",
        "C-#00 H-#00 SecNum-#01 SecLen-#0100 Flags-00000011 SecOffset-#0080",
        "",
        "C-#0000 H-#0001 TrkOffset-#00000180 SecNum-#00",
        "",
        "Sectors analyze:",
        "",
        "Track Header analyze complete.",
        "Saving FDI Header.",
        "Saving Track Headers.",
        "Saving Disk Comment.",
        "Saving sector data.",
        "FDI file recovering complete!",
        "",
        "FDI file saved as: ",
        image,
    };
    EXPECT_EQ(rebuild.Report(), golden);
    auto expected = TinyImage();
    std::fill(expected.begin() + 14, expected.begin() + 17, 0); // extra info is not carried
    EXPECT_EQ(Read(image), expected);
    EXPECT_TRUE(rebuild.window.savedReports.empty()) << "a rebuild saves no log";
    EXPECT_EQ(rebuild.window.maxUpdateDepth, 1);
    EXPECT_EQ(rebuild.window.updateDepth, 0);
    EXPECT_EQ(rebuild.window.progressPositions, (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(rebuild.window.progressMax, 1);
    EXPECT_TRUE(rebuild.window.progressVisible);
}

namespace {

std::size_t TracksEnd(const FdiImage& image) {
    std::size_t headers = 0;
    for (const auto& track : image.tracks) headers += 1 + track.sectors.size();
    return 14 + image.extraInfo.size() + 7 * headers;
}

// Offsets stated outright, so a changed comment keeps the layout.
void Pin(FdiImage& image) {
    const auto commentOffset = image.commentOffset.value_or(TracksEnd(image));
    image.dataOffset = image.dataOffset.value_or(commentOffset + image.comment.size() + 1);
    image.commentOffset = commentOffset;
}

imagebuilder::Params P(std::map<std::string, std::string> values) {
    return imagebuilder::Params(std::move(values));
}

} // namespace

TEST(FdiRebuild, AnalysisThenRebuildGivesBackWhatLogAndDumpCarry) {
    struct Case {
        const char* what;
        FdiImage original;
        std::function<void(FdiImage&)> carried; // the original as log and dump carry it
        std::function<void(Bytes&)> poke = nullptr;
    };
    const auto same = [](FdiImage&) {};
    FdiImage reserved = Regular(1, 2, 3);
    reserved.tracks[1].Reserved = 0xBEEF;
    FdiImage sizes = Regular(1, 1, 0);
    for (int n = 0; n <= 8; ++n) sizes.tracks[0].sectors.push_back(Sector(9 - n, n, 0x40 + n));
    FdiImage noRoom = Regular(2, 1, 2);
    Pin(noRoom);
    noRoom.commentOffset = noRoom.dataOffset;

    const Case cases[] = {
        {"plain", Regular(3, 2, 9, 2), same},
        {"interleaved",
         imagebuilder::FdiFromParams(
             P({{"cylinders", "2"}, {"sectors", "10"}, {"interleave", "3"}})),
         same},
        {"equal IDs",
         imagebuilder::FdiFromParams(
             P({{"cylinders", "2"}, {"sectors", "4"}, {"equalids", "1"}, {"firstid", "7"}})),
         same},
        {"a track without sectors",
         imagebuilder::FdiFromParams(P({{"cylinders", "3"}, {"empty", "2"}})), same},
        {"a comment with CR LF",
         imagebuilder::FdiFromParams(
             P({{"cylinders", "1"}, {"comment", "Line one\\r\\nLine two"}})),
         same},
        {"a converter's comment between line breaks",
         imagebuilder::FdiFromParams(
             P({{"cylinders", "1"},
                {"comment", "\\r\\n'This file created by an old converter'\\r\\n"}})),
         same},
        {"a comment ending in CR LF",
         imagebuilder::FdiFromParams(P({{"cylinders", "1"}, {"comment", "ABC\\r\\n"}})), same},
        {"a comment of two line breaks",
         imagebuilder::FdiFromParams(P({{"cylinders", "1"}, {"comment", "\\r\\n\\r\\n"}})), same},
        {"comment offset equal to data offset", noRoom, same},
        {"a long comment",
         imagebuilder::FdiFromParams(P({{"cylinders", "1"}, {"comment", std::string(100, 'c')}})),
         [](FdiImage& image) {
             Pin(image);
             image.comment = std::string(64, 'c');
         }},
        {"extra info and write protect",
         imagebuilder::FdiFromParams(P({{"cylinders", "1"}, {"extra", "5"}, {"wp", "255"}})),
         [](FdiImage& image) { image.writeProtect = 1; },
         [](Bytes& bytes) { std::fill(bytes.begin() + 14, bytes.begin() + 19, 0x77); }},
        {"a gap after the comment",
         imagebuilder::FdiFromParams(P({{"cylinders", "1"}, {"comment", "gap"}, {"gap", "6"}})),
         same,
         [](Bytes& bytes) {
             const auto dataOffset = bytes[10] | (bytes[11] << 8);
             std::fill(bytes.begin() + dataOffset - 6, bytes.begin() + dataOffset, 0x99);
         }},
        {"reserved track bytes", reserved, [](FdiImage& image) { image.tracks[1].Reserved = 0; }},
        {"size codes 0 to 8 with flags", sizes, same},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const auto name = folder.File("disk.fdi");
        auto original = imagebuilder::BuildFdi(c.original);
        if (c.poke) c.poke(original);
        const Drop rebuild = AnalyseAndRebuild(name, original);
        ASSERT_EQ(rebuild.result.Outcome, DropOutcome::Handled) << rebuild.result.Detail;
        EXPECT_EQ(rebuild.Report().back(), name);
        FdiImage expected = c.original;
        c.carried(expected);
        EXPECT_EQ(Read(name), imagebuilder::BuildFdi(expected));
    }
}

TEST(FdiRebuild, LogWithoutTrackHeadersStopsAndWritesNothing) {
    Rebuilt run(LogHead(1, 1, 0x100, 0x110) + Lines{"Disk Comment: x", "", "no tracks"}, {});
    EXPECT_EQ(run.drop->result.Outcome, DropOutcome::Stopped);
    EXPECT_EQ(run.own(),
              (Lines{"Disk Write Protect - Off.", "Cylinders num - #0001", "Heads num - #0001",
                     "Comment offset - #0100", "Data offset - #0110", "Extra Info length - #0000",
                     "Disk Comment: x", "", "no tracks", "", "SOMETHING WRONG!", ContactLine,
                     "Analyze file stopped."}));
    EXPECT_EQ(run.folder.Entries(), (Lines{"disk.log", "disk.xdi"}));
    EXPECT_EQ(run.drop->window.updateDepth, 0);
}

TEST(FdiRebuild, ShortLogIsAnErrorAndLeavesAnExistingImage) {
    const Lines full =
        LogHead(1, 2, 0x100, 0x100) + Lines{"Disk Comment: ", "", "Track Header analyze:"} +
        TrackLines(0, 0, {{1, "0080"}, {2, "0080"}}) + TrackLines(0, 1, {{1, "0080"}});
    // Cut inside the first track's sectors, before the second track line, and before line 9.
    for (const std::size_t keep : {17u, 19u, 9u}) {
        SCOPED_TRACE(keep);
        Rebuilt run(Lines(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep)),
                    Filled(384, 1), false, "OLD IMAGE");
        EXPECT_EQ(run.drop->result.Outcome, DropOutcome::Failed);
        EXPECT_EQ(run.drop->window.errors.size(), 1u);
        EXPECT_EQ(run.drop->window.updateDepth, 0);
        EXPECT_EQ(common::testing::ReadBytes(run.image), "OLD IMAGE");
        EXPECT_EQ(run.folder.Entries(), (Lines{"disk.fdi", "disk.log", "disk.xdi"}));
    }
    Rebuilt whole(full, Filled(384, 1));
    EXPECT_EQ(whole.drop->result.Outcome, DropOutcome::Handled) << whole.drop->result.Detail;
}

TEST(FdiRebuild, LengthBelow128StopsAtThatLine) {
    for (const std::string length : {"0000", "007F", "zzzz"}) {
        SCOPED_TRACE(length);
        const Lines log = LogHead(1, 1, 0x100, 0x100) +
                          Lines{"Disk Comment: ", "", "Track Header analyze:"} +
                          TrackLines(0, 0, {{1, "0080"}, {2, length}, {3, "0080"}});
        Rebuilt run(log, Filled(384, 1), false, "OLD IMAGE");
        EXPECT_EQ(run.drop->result.Outcome, DropOutcome::Stopped);
        const Lines tail(run.Report().end() - 5, run.Report().end());
        EXPECT_EQ(tail, (Lines{"Sectors analyze:",
                               "C-#00 H-#00 SecNum-#01 SecLen-#0080 Flags-00000000 SecOffset-#0000",
                               "SOMETHING WRONG!", ContactLine, "Analyze file stopped."}));
        EXPECT_EQ(run.drop->window.updateDepth, 0);
        EXPECT_EQ(common::testing::ReadBytes(run.image), "OLD IMAGE");
    }
}

TEST(FdiRebuild, MissingDataFileCreatesAndChangesNothing) {
    TempFolder folder;
    const auto log = folder.File("disk.log");
    common::testing::WriteBytes(folder.File("disk.fdi"), "OLD IMAGE");
    for (const bool dsk : {false, true}) {
        RecordingWindow window;
        DropContext context(window);
        context.FileName = log;
        context.LogLines = Saved(LogHead(1, 1, 0x100, 0x100) +
                                 Lines{"Disk Comment: ", "", "Track Header analyze:"} +
                                 TrackLines(0, 0, {{1, "0080"}}));
        context.LogLineIndex = 1;
        context.DskCompanionFound = dsk;
        EXPECT_THROW(AnalyzeFDI(context), common::FileError);
        EXPECT_EQ(window.updateDepth, 0);
        EXPECT_EQ(folder.Entries(), Lines{"disk.fdi"});
        EXPECT_EQ(common::testing::ReadBytes(folder.File("disk.fdi")), "OLD IMAGE");
    }
}

TEST(FdiRebuild, CommentIsJoinedCutAndPlaced) {
    struct Case {
        const char* what;
        int commentOffset, dataOffset;
        Lines commentLines;
        Lines shown;       // the rebuild's report from "Disk Comment: " on
        Bytes fromComment; // the image from the comment offset on
    };
    const auto b = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    const Case cases[] = {
        {"room for three",
         0x100,
         0x104,
         {"Disk Comment: ABC", ""},
         {"Disk Comment: ABC"},
         Concat({b("ABC"), {0}})},
        {"zeros up to the data",
         0x100,
         0x110,
         {"Disk Comment: ABC", ""},
         {"Disk Comment: ABC"},
         Concat({b("ABC"), Filled(13, 0)})},
        // The report split the comment at CR LF; its own empty line closes it.
        {"joined over lines with CR LF",
         0x100,
         0x110,
         {"Disk Comment: AB", "C", ""},
         {"Disk Comment: AB", "C"},
         Concat({b("AB\r\nC"), Filled(11, 0)})},
        {"ending in CR LF",
         0x100,
         0x110,
         {"Disk Comment: ABC", "", ""},
         {"Disk Comment: ABC", ""},
         Concat({b("ABC\r\n"), Filled(11, 0)})},
        {"no closing empty line",
         0x100,
         0x110,
         {"Disk Comment: AB", "C"},
         {"Disk Comment: AB", "C"},
         Concat({b("AB\r\nC"), Filled(11, 0)})},
        {"cut to the room",
         0x100,
         0x102,
         {"Disk Comment: ABC", ""},
         {"Disk Comment: A"},
         Concat({b("A"), {0}})},
        {"cut inside a line break",
         0x100,
         0x104,
         {"Disk Comment: AB", "C", ""},
         {"Disk Comment: AB\r"},
         Concat({b("AB\r"), {0}})},
        {"no room at all", 0x100, 0x100, {"Disk Comment: ABC", ""}, {"Disk Comment: "}, {}},
        {"comment after the data offset",
         0x120,
         0x100,
         {"Disk Comment: ABC", ""},
         {"Disk Comment: "},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuilt run(LogHead(0, 0, c.commentOffset, c.dataOffset) + c.commentLines +
                        Lines{"Track Header analyze:"},
                    {});
        ASSERT_EQ(run.drop->result.Outcome, DropOutcome::Handled) << run.drop->result.Detail;
        const Lines own = run.own();
        ASSERT_GE(own.size(), 8 + c.shown.size());
        EXPECT_EQ(
            Lines(own.begin() + 6, own.begin() + 6 + static_cast<std::ptrdiff_t>(c.shown.size())),
            c.shown);
        EXPECT_EQ(own.at(6 + c.shown.size()), "");
        EXPECT_EQ(own.at(7 + c.shown.size()), "Track Header analyze:");
        const auto image = Read(run.image);
        ASSERT_EQ(image.size(),
                  std::max<std::size_t>(c.dataOffset, c.commentOffset + c.fromComment.size()));
        EXPECT_TRUE(std::all_of(image.begin() + 14,
                                image.begin() + std::min(c.commentOffset, c.dataOffset),
                                [](std::uint8_t x) { return x == 0; }));
        EXPECT_EQ(Bytes(image.begin() + std::min<std::ptrdiff_t>(c.commentOffset, image.size()),
                        image.end()),
                  c.fromComment);
    }
}

TEST(FdiRebuild, HeaderValuesComeFromTheirLines) {
    Lines log = LogHead(0, 0, 0x20, 0x20, "Disk Write Protect - On.") +
                Lines{"Disk Comment: ", "", "Track Header analyze:"};
    log[9] = "Extra Info length - #0003";
    Rebuilt on(log, {});
    const auto image = Read(on.image);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 14),
              (Bytes{'F', 'D', 'I', 1, 0, 0, 0, 0, 0x20, 0, 0x20, 0, 3, 0}));

    for (const char* other :
         {"Disk Write Protect - On", "Disk Write Protect - On. ", "Disk Write Protect - Off."}) {
        log[4] = other;
        Rebuilt off(log, {});
        EXPECT_EQ(Read(off.image).at(3), 0) << other;
    }
}

TEST(FdiRebuild, SectorsGoBackIntoHeaderOrderAndLengthsGiveCodes) {
    const Lines log =
        LogHead(1, 1, 0x100, 0x100) + Lines{"Disk Comment: ", "", "Track Header analyze:"} +
        TrackLines(0, 0, {{1, "0080", 0x81}, {3, "0080"}, {5, "0200"}, {2, "0180"}, {4, "0080"}});
    // The data file holds sectors 1 to 5 in ascending order, each filled with its number.
    const Bytes data =
        Concat({Filled(128, 1), Filled(384, 2), Filled(128, 3), Filled(128, 4), Filled(512, 5)});
    Rebuilt run(log, data);
    ASSERT_EQ(run.drop->result.Outcome, DropOutcome::Handled) << run.drop->result.Detail;
    const auto image = Read(run.image);
    EXPECT_EQ(
        Bytes(image.begin() + 0x100, image.end()),
        Concat({Filled(128, 1), Filled(128, 3), Filled(512, 5), Filled(384, 2), Filled(128, 4)}));
    // Sector headers follow the track header at 14.
    const int codes[] = {0, 0, 2, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(image.at(14 + 7 + 7 * i + 3), codes[i]) << i;
    EXPECT_EQ(image.at(14 + 7 + 4), 0x81) << "flags come back";
    EXPECT_EQ(run.own().at(15),
              "C-#00 H-#00 SecNum-#02 SecLen-#0180 Flags-00000000 SecOffset-#0000")
        << "the echo shows the length as read";
}

TEST(FdiRebuild, ShortDataFileLeavesZeros) {
    const Lines log = LogHead(1, 1, 0x100, 0x100) +
                      Lines{"Disk Comment: ", "", "Track Header analyze:"} +
                      TrackLines(0, 0, {{2, "0080"}, {1, "0080"}, {3, "0080"}});
    Rebuilt run(log, Filled(200, 0xAB));
    const auto image = Read(run.image);
    ASSERT_EQ(image.size(), 0x100u + 384);
    // Data order is 1, 2, 3: sector 1 whole, sector 2 partly, sector 3 nothing.
    EXPECT_EQ(Bytes(image.begin() + 0x100, image.end()),
              Concat({Filled(72, 0xAB), Filled(56, 0), Filled(128, 0xAB), Filled(128, 0)}));
}

TEST(FdiRebuild, DskCompanionIsTheDataFile) {
    const Lines log = LogHead(1, 1, 0x100, 0x100) +
                      Lines{"Disk Comment: ", "", "Track Header analyze:"} +
                      TrackLines(0, 0, {{1, "0080"}});
    Rebuilt run(log, Filled(128, 0xD5), true);
    ASSERT_EQ(run.drop->result.Outcome, DropOutcome::Handled) << run.drop->result.Detail;
    const auto image = Read(run.image);
    EXPECT_EQ(Bytes(image.begin() + 0x100, image.end()), Filled(128, 0xD5));
    EXPECT_EQ(run.folder.Entries(), (Lines{"disk.dsk", "disk.fdi", "disk.log"}));
}

TEST(FdiRebuild, ImageBeyondTheBoundIsNotWritten) {
    // 1023 sectors of #FFFF and one of `last` behind a data offset of #2000:
    // #E3FF makes exactly 64 MiB, the bound for small inputs.
    const auto log = [](const std::string& last) {
        Lines lines =
            LogHead(8, 1, 0x2000, 0x2000) + Lines{"Disk Comment: ", "", "Track Header analyze:"};
        for (int cylinder = 0; cylinder < 8; ++cylinder) {
            std::vector<LoggedSector> sectors;
            for (int r = 0; r < 128; ++r)
                sectors.push_back({r, cylinder == 7 && r == 127 ? last : "FFFF"});
            lines = lines + TrackLines(cylinder, 0, sectors);
        }
        return lines;
    };
    const auto sizeOf = [](const Lines& lines) {
        std::int64_t size = 0;
        for (const auto& line : lines) size += static_cast<std::int64_t>(line.size()) + 2;
        return size;
    };
    const std::int64_t mib64 = std::int64_t{64} << 20;
    // 16 bytes over the floor: allowed when the log and the data file hold a
    // sixteenth of it, one byte less is not enough.
    const std::int64_t raised = (mib64 + 16) / 16 - sizeOf(log("E40F"));
    const struct {
        const char* what;
        std::string last;
        std::int64_t dataSize;
        bool asDsk;
        bool written;
    } cases[] = {
        {"exactly 64 MiB", "E3FF", 128, false, true},
        {"one byte more", "E400", 128, false, false},
        {"raised by the log and the .dsk data file", "E40F", raised, true, true},
        {"raised one byte too little", "E40F", raised - 1, true, false},
        {"raised by the log and the dump", "E40F", raised, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuilt run(log(c.last), Filled(static_cast<std::size_t>(c.dataSize), 0x5A), c.asDsk,
                    "OLD IMAGE");
        const Lines& lines = run.Report();
        if (c.written) {
            ASSERT_EQ(run.drop->result.Outcome, DropOutcome::Handled) << run.drop->result.Detail;
            EXPECT_EQ(common::FileSize(run.image), mib64 + (c.last == "E40F" ? 16 : 0));
            continue;
        }
        EXPECT_EQ(run.drop->result.Outcome, DropOutcome::Stopped);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(
            Lines(lines.end() - 4, lines.end()),
            (Lines{"", "Track Header analyze complete.",
                   "ATTENTION! Rebuilt image too large - not written!", "Analyze file stopped."}));
        EXPECT_EQ(common::testing::ReadBytes(run.image), "OLD IMAGE");
        Lines entries = {"disk.fdi", "disk.log", c.asDsk ? "disk.dsk" : "disk.xdi"};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(run.folder.Entries(), entries);
        EXPECT_EQ(run.drop->window.updateDepth, 0);
    }
}

// The headers are put by walking the log's track lines again, block by block: headers that
// run on far past a small data offset, over several blocks, come after the data in their
// order, with the comment's zero laid over them where it lies.
TEST(FdiRebuild, HeadersRunningPastTheDataOverSeveralBlocksComeAfterIt) {
    const int cylinders = 400, heads = 400; // 160 001 headers: 1.1 MB
    const int sectorTrack = heads + 2;      // the one track with a sector
    Lines lines = LogHead(cylinders, heads, 0x126, 0x20) +
                  Lines{"Disk Comment: NO ROOM", "", "Track Header analyze:"};
    for (int track = 0; track < cylinders * heads; ++track) {
        const int count = track == sectorTrack ? 1 : 0;
        lines.push_back("C-#" + Hex4(track / heads) + " H-#" + Hex4(track % heads) +
                        " TrkOffset-#" + Hex(track, 8) + " SecNum-#" + Hex2(count));
        lines.push_back("");
        if (count == 0) continue;
        lines.push_back("Sectors analyze:");
        lines.push_back("C-#01 H-#02 SecNum-#05 SecLen-#0080 Flags-00000000 SecOffset-#0000");
        lines.push_back("");
    }
    Rebuilt run(lines, Filled(128, 0xD5));
    ASSERT_EQ(run.drop->result.Outcome, DropOutcome::Handled) << run.drop->result.Detail;
    const auto image = Read(run.image);
    ASSERT_EQ(image.size(), 14 + 7 * (std::size_t{cylinders} * heads + 1));
    EXPECT_EQ(Bytes(image.begin() + 0x20, image.begin() + 0xA0), Filled(128, 0xD5));
    // The image as the headers make it, laid over the data where they run into it.
    Bytes expected(image.size(), 0);
    std::size_t at = 14;
    for (int track = 0; track < cylinders * heads; ++track, at += 7) {
        for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<std::uint8_t>(track >> 8 * i);
        if (track != sectorTrack) continue;
        expected[at + 6] = 1;
        at += 7;
        const Bytes sector = {1, 2, 5, 0, 0, 0, 0};
        std::copy(sector.begin(), sector.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    expected[0x126] = 0; // the comment's zero, over track 40's offset: no room for the comment
    for (std::size_t i = 0xA0; i < image.size(); ++i)
        ASSERT_EQ(image[i], expected[i]) << "at " << i;
}
