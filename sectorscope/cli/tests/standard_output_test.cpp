// Standard output that cannot take what is printed: a reader gone is passed over, any
// other failed write (a full disk) is said on standard error and gives status 2.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "tools/imagebuilder/fdi.h"

using common::testing::DiskFolder;
using common::testing::RunWithOutputTo;
using common::testing::WriteBytes;

// Each kind of output has to end the same way: one message on standard error and status 2, whether
// the output is a file that reaches its limit or a device with no room.
TEST(StandardOutput, AFailedWriteIsSaidAndGivesStatus2InEveryForm) {
    DiskFolder folder;
    const auto bytes = imagebuilder::BuildFdiFromParams(
        imagebuilder::Params({{"cylinders", "2"}, {"heads", "2"}, {"sectors", "9"}}));
    for (const char* name : {"a.fdi", "b.fdi", "c.fdi"})
        WriteBytes(folder.File(name), std::string(bytes.begin(), bytes.end()));
    // A full device of the test's own, numbered as the system's.
    const bool device = mknod(folder.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // A sizeLimit of 0 also marks the row that needs the device; the loop skips that row when the
    // device could not be made.
    const struct {
        const char* what;
        std::string output;
        long sizeLimit;
        const char* reason;
    } sinks[] = {
        {"a file past its size limit", folder.File("out"), 200, "File too large"},
        {"a full device", folder.File("full"), 0, "No space left on device"},
    };
    for (const auto& sink : sinks) {
        if (!device && sink.sizeLimit == 0) continue;
        for (const auto& form : {std::vector<std::string>{},
                                 {"--summary"},
                                 {"--json"},
                                 {"--json", "--sectors"},
                                 {"--help"}}) {
            // The empty form has no last element, so back() is called only when there is one.
            SCOPED_TRACE(std::string(sink.what) + (form.empty() ? "" : ", " + form.back()));
            std::vector<std::string> arguments = form;
            for (const char* name : {"a.fdi", "b.fdi", "c.fdi"}) arguments.push_back(name);
            std::string err;
            EXPECT_EQ(RunWithOutputTo(SECTORSCOPE_CLI, arguments, folder.Path(), sink.output,
                                      sink.sizeLimit, err),
                      2);
            // The whole of standard error is compared, so the message may appear only once even
            // though three files are given.
            EXPECT_EQ(err, std::string("sectorscope-cli: standard output: write failed (") +
                               sink.reason + "); what is printed is incomplete\n");
        }
    }
    // What fits is no failure.
    std::string err;
    // The limit is now 1 << 20, or 1048576 bytes, far above the 200 that cut the output before.
    EXPECT_EQ(RunWithOutputTo(SECTORSCOPE_CLI, {"--json", "a.fdi"}, folder.Path(),
                              folder.File("out"), 1 << 20, err),
              0);
    EXPECT_EQ(err, "");
    // Skipping comes last, so the checks on the size limit have already run when the device is
    // missing.
    if (!device) GTEST_SKIP() << "no full device tried: this user may not make one (mknod)";
}

#endif
