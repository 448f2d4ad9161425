// Our dump of generated images against the raw output of libdsk's dsktrans,
// a Teledisk reader we did not write.
#include <gtest/gtest.h>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/teledisk/td0_analysis.h"
#include "sectorscope/testing/recording_window.h"
#include "tools/imagebuilder/lzhuf_encoder.h"
#include "tools/imagebuilder/td0.h"

namespace sectorscope {
namespace {

namespace td0 = imagebuilder::td0;

struct PeerCase {
    const char* name;
    bool packed;
    bool comment;
    int encoding;
};

// The dump is checked twice, against the generator's own data and against the peer's output, so a
// mistake shared by our builder and reader would still show.
TEST(Td0PeerTest, DumpMatchesDsktransRawOutput) {
    REQUIRE_PEER_PROGRAMS("libdsk-utils", "dsktrans");
    const std::vector<PeerCase> cases = {
        {"plain", false, false, -1},
        {"plain-comment", false, true, 2},
        {"packed", true, false, -1},
        {"packed-comment", true, true, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        common::testing::DiskFolder folder;
        // ibm360: 40 cylinders, 2 heads, sectors 1 to 9 of 512 bytes.
        td0::Geometry geometry;
        // The geometry must not change after this point: the image and the expected data are both
        // derived from it.
        geometry.encoding = test.encoding;
        geometry.seed = 5;
        td0::Image image = td0::Regular(geometry);
        image.Packed = test.packed; // the peer unpacks only volume 0, density 0
        if (test.comment) {
            td0::Comment comment;
            // The explicit length of 16 (9 characters, a zero byte and 6 more) keeps what follows
            // the zero, where a plain C string would end.
            const std::string text = std::string("Peer test\0\x8F\xE0\xA8\xA2\xA5\xE2", 16);
            comment.text.assign(text.begin(), text.end());
            image.comment = comment;
        }
        if (test.packed) {
            // The packed output is discarded; just the symbol count matters. LZHUF rebuilds its
            // frequency tree when the root count reaches 0x8000, so a shorter stream would leave
            // that path untested.
            std::size_t symbols = 0;
            imagebuilder::LzhCompress(td0::DataArea(image), &symbols);
            EXPECT_GT(symbols, 0x8000u) << "the stream should rescale the model";
        }
        const std::string name = folder.File(std::string(test.name) + ".td0");
        imagebuilder::WriteFile(name, td0::Build(image));

        testing::RecordingWindow window;
        window.dumpWanted = true;
        DropContext context(window);
        context.FileName = name;
        AnalyzeTD0(context);
        // A failed assertion leaves the whole test, so no dump is read after an incomplete
        // analysis.
        ASSERT_EQ(window.Lines().back(), "Analyze file complete.");
        const std::string ours = common::testing::ReadBytes(DumpFileName(name));
        const auto expected = td0::RegularData(geometry);
        // Comparing inside EXPECT_TRUE keeps 40 * 2 * 9 * 512 = 368640 bytes out of a failure
        // message.
        EXPECT_TRUE(ours == std::string(expected.begin(), expected.end()));

        const std::string raw = folder.File("peer.raw");
        const auto result = common::testing::RunCommand(
            "dsktrans", {"-itype", "tele", name, "-otype", "raw", raw, "-format", "ibm360"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string theirs = common::testing::ReadBytes(raw);
        // Checked apart from the content, so a short or long output is told from one with
        // different bytes.
        EXPECT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(theirs == ours) << "dsktrans reads other sector data";
    }
}

} // namespace
} // namespace sectorscope
