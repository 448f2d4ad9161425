#include "sectorscope/dispatch.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/testing/temp_folder.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/stand_in_formats.h"

using namespace sectorscope;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;
using sectorscope::testing::RecordingWindow;
using sectorscope::testing::StandInFormats;
using Lines = std::vector<std::string>;

namespace {

// Analysers that only note that they were called, and with what.
struct Seam {
    // In order of the calls, and kept over several drops when a test uses the same Seam again.
    std::vector<std::string> calls;
    // The rows hold functions that point back to this object, so it must outlive the drop that
    // uses them. Each one records the context it was given and adds a line such as "<FDI>", which
    // shows where in the report the analyser's own lines would begin.
    std::vector<FormatRow> formats() {
        auto note = [this](const char* which) {
            return [this, which](DropContext& context) {
                calls.push_back(which);
                lastLogIndex = context.LogLineIndex;
                lastLogLines = context.LogLines;
                dskCompanion = context.DskCompanionFound;
                context.Window.AddLine(std::string("<") + which + ">");
            };
        };
        return StandInFormats(note("FDI"), note("DSK"), note("TD0"));
    }
    // Stays -1 until an analyser is called.
    std::int32_t lastLogIndex = -1;
    common::LogText lastLogLines;
    bool dskCompanion = false;
};

// Fills up with zero bytes to 34, the smallest size that is looked at, so that a short signature
// is judged by its content and not ignored for its size. A longer head is left whole.
std::string Padded(std::string head, std::size_t size = 34) {
    head.resize(std::max(size, head.size()), '\0');
    return head;
}

} // namespace

TEST(Dispatch, FilesUnder34BytesFoldersAndMissingFilesAreIgnoredSilently) {
    TempFolder folder;
    // The signature is a good one, so the size of 33 bytes alone makes the file be ignored.
    WriteBytes(folder.File("small.img"), Padded("FDI", 33));
    for (const auto& name : {folder.File("small.img"), folder.Path(), folder.File("none.fdi")}) {
        RecordingWindow window;
        window.AddLine("kept");
        Seam seam;
        const auto result = FormDropFiles(window, {name}, seam.formats());
        EXPECT_EQ(result.Outcome, DropOutcome::Ignored) << name;
        // An ignored drop must leave the previous report standing: neither cleared nor added to.
        EXPECT_EQ(window.Lines(), Lines{"kept"});
        EXPECT_EQ(window.clears, 0);
        EXPECT_TRUE(seam.calls.empty());
    }
}

#ifndef _WIN32
// A FIFO, named or reached through a link or a saved report's name, would block a plain
// open for ever: it is ignored as a folder is, without a line.
TEST(Dispatch, FifosAndDevicesAreIgnoredWithoutBeingRead) {
    common::testing::DiskFolder folder;
    for (const char* name : {"pipe.fdi", "pipe.log"})
        ASSERT_EQ(mkfifo(folder.File(name).c_str(), 0600), 0);
    // The target is relative and so is resolved in the link's own folder.
    ASSERT_EQ(symlink("pipe.fdi", folder.File("link.fdi").c_str()), 0);
    // The device stands for input that never ends: reading it to its end would not return.
    for (const auto& name : {folder.File("pipe.fdi"), folder.File("pipe.log"),
                             folder.File("link.fdi"), std::string("/dev/zero")}) {
        RecordingWindow window;
        window.AddLine("kept");
        Seam seam;
        const auto result = FormDropFiles(window, {name}, seam.formats());
        EXPECT_EQ(result.Outcome, DropOutcome::Ignored) << name;
        // The reason is given to the caller only; the window shows nothing of it.
        EXPECT_EQ(result.Detail, "not a regular file") << name;
        EXPECT_EQ(window.Lines(), Lines{"kept"});
        EXPECT_TRUE(seam.calls.empty());
    }
}
#endif

TEST(Dispatch, UnknownSignatureGivesThreeLinesOnAClearedReport) {
    TempFolder folder;
    const auto name = folder.File("disk.img");
    // "FD" followed by zeros is one letter short of the FDI signature.
    WriteBytes(name, Padded("FD"));
    RecordingWindow window;
    window.AddLine("old");
    window.SetStatusText("status stays");
    // The temporary Seam lives until the end of this statement, which is long enough for the
    // functions in its rows.
    const auto result = FormDropFiles(window, {name}, Seam().formats());
    EXPECT_EQ(result.Outcome, DropOutcome::Stopped);
    EXPECT_EQ(window.Lines(),
              (Lines{"Analyze file: " + name, "Unknown file format!", "Analyze file stopped."}));
    EXPECT_EQ(window.statusText, "status stays");
}

TEST(Dispatch, SignaturesAreTestedInOrderAndMatchExactly) {
    // The first text begins the file, the second names the analyser expected, empty for none.
    // "FDIX" passes because what follows the signature doesn't matter; "Td" fails because the two
    // letters must both be upper or both lower case, and " FDI" because the signature must stand
    // at the very start.
    const std::pair<std::string, std::string> cases[] = {
        {"FDI", "FDI"},
        {"FDIX", "FDI"},
        {"td", "TD0"},
        {"TD", "TD0"},
        {"Td", ""},
        {"fdi", ""},
        {"MV - CPCEMU Disk-File", "DSK"},
        {"MV - CPC Disk-File", "DSK"},
        {"MV - CP", ""},
        {"EXTENDED CPC DSK File", "DSK"},
        {"EXTENDED CP", ""},
        {"extended cpc", ""},
        {" FDI", ""},
    };
    TempFolder folder;
    for (const auto& [head, analyser] : cases) {
        SCOPED_TRACE(head);
        // Written anew for each case under one name, whose extension belongs to none of the
        // formats, so the content alone decides.
        const auto name = folder.File("image.bin");
        WriteBytes(name, Padded(head));
        RecordingWindow window;
        Seam seam;
        FormDropFiles(window, {name}, seam.formats());
        if (analyser.empty()) {
            EXPECT_TRUE(seam.calls.empty());
            EXPECT_EQ(window.Lines().at(1), "Unknown file format!");
        } else {
            EXPECT_EQ(seam.calls, Lines{analyser});
        }
    }
}

TEST(Dispatch, OnlyTheFirstDroppedNameIsHandled) {
    TempFolder folder;
    WriteBytes(folder.File("a.fdi"), Padded("FDI"));
    WriteBytes(folder.File("b.td0"), Padded("TD"));
    RecordingWindow window;
    Seam seam;
    FormDropFiles(window, {folder.File("a.fdi"), folder.File("b.td0")}, seam.formats());
    EXPECT_EQ(seam.calls, Lines{"FDI"});
}

TEST(Dispatch, OnlyLowerCaseDotLogIsAReport) {
    TempFolder folder;
    const auto upper = folder.File("disk.LOG");
    // With the extension in capitals the file is taken for an image and goes by its signature to
    // the FDI analyser, not to the rebuild.
    WriteBytes(upper, Padded("FDI"));
    RecordingWindow window;
    Seam seam;
    FormDropFiles(window, {upper}, seam.formats());
    EXPECT_EQ(seam.calls, Lines{"FDI"});

    // A folder with a dot does not give the file an extension.
    common::testing::MakeFolder(folder.File("x.log"));
    const auto plain = folder.File("x.log/disk");
    WriteBytes(plain, Padded("TD"));
    FormDropFiles(window, {plain}, seam.formats());
    // Had the dot in the folder's name counted, the second file would have been read as a report
    // and TD0 not called.
    EXPECT_EQ(seam.calls, (Lines{"FDI", "TD0"}));
}

namespace {

// One report to rebuild from: its second line, which companion files lie beside it, and what
// should come of it.
struct RebuildCase {
    std::string secondLine;
    bool xdi;
    bool dsk;
    Lines tail;           // lines after the common opening
    std::string analyser; // expected call, empty for none
};

} // namespace

TEST(Dispatch, RebuildPathFollowsTheReportsSecondLine) {
    const std::string name = "disk";
    // An FDI report goes on with either companion file, while both DSK kinds stop unless the .xdi
    // is there. A Teledisk report is recognised but not rebuilt. The blank line after "Continue
    // analyze." comes for FDI and extended DSK, not for plain DSK. In the last case one trailing
    // space makes the line unknown. "@xdi" holds the place of a path that is known only once the
    // folder exists.
    const auto cases = std::vector<RebuildCase>{
        {"Teledisk file detected.",
         true,
         false,
         {"Teledisk file recovering a not realised!", "Analyze file stopped."},
         ""},
        {"FDI file detected.",
         true,
         false,
         {"FDI information found. Continue analyze.", "", "<FDI>"},
         "FDI"},
        {"FDI file detected.",
         false,
         true,
         {"FDI information found. Continue analyze.", "", "<FDI>"},
         "FDI"},
        {"DSK file detected.",
         true,
         false,
         {"DSK information found. Continue analyze.", "<DSK>"},
         "DSK"},
        {"Extended DSK file detected.",
         true,
         false,
         {"Extended DSK information found. Continue analyze.", "", "<DSK>"},
         "DSK"},
        {"DSK file detected.",
         false,
         true,
         {"DSK information found. Continue analyze.", "@xdi - Not found!", "Analyze file stopped."},
         ""},
        {"Extended DSK file detected.",
         false,
         true,
         {"Extended DSK information found. Continue analyze.", "", "@xdi - Not found!",
          "Analyze file stopped."},
         ""},
        {"FDI file detected. ", true, false, {"Unknown file format!", "Analyze file stopped."}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondLine + (c.xdi ? " +xdi" : "") + (c.dsk ? " +dsk" : ""));
        TempFolder folder;
        const auto log = folder.File("disk.log");
        const auto xdi = folder.File("disk.xdi");
        const auto dsk = folder.File("disk.dsk");
        // Needs no padding: even without the path, the fixed text and line ends make 38 bytes,
        // above the 34 needed.
        WriteBytes(log,
                   "Analyze file: " + folder.File("disk.fdi") + "\r\n" + c.secondLine + "\r\n\r\n");
        if (c.xdi) WriteBytes(xdi, "x");
        if (c.dsk) WriteBytes(dsk, "d");

        RecordingWindow window;
        Seam seam;
        const auto result = FormDropFiles(window, {log}, seam.formats());
        EXPECT_EQ(result.Outcome, c.analyser.empty() ? DropOutcome::Stopped : DropOutcome::Handled);

        // No case has both companion files, so the fourth line names the one that exists.
        Lines expected = {"Image file recovering from .xdi file.", "", log + " - OK!",
                          (c.dsk ? dsk : xdi) + " - OK!",          "", "Analyze file: " + log};
        for (auto line : c.tail) {
            // Puts the real path in place of the four characters "@xdi" and keeps the rest, " -
            // Not found!".
            if (line.starts_with("@xdi")) line = xdi + line.substr(4);
            expected.push_back(line);
        }
        EXPECT_EQ(window.Lines(), expected);
        EXPECT_EQ(window.statusText, "   disk.log");
        EXPECT_EQ(window.statusHint, "disk.log");
        EXPECT_FALSE(window.progressVisible);
        EXPECT_EQ(seam.calls, c.analyser.empty() ? Lines{} : Lines{c.analyser});
        if (!c.analyser.empty()) {
            // The index counts from 0, so the analyser starts with the report's second line as the
            // current one.
            EXPECT_EQ(seam.lastLogIndex, 1);
            // The line naming the file, the format line and the empty one; the last CR LF does not
            // begin a fourth.
            EXPECT_EQ(seam.lastLogLines.Count(), 3u);
            EXPECT_EQ(seam.dskCompanion, c.dsk);
        }
        // The report itself plus one for each companion that was written; the flags add as 0 or 1.
        EXPECT_EQ(folder.Entries().size(), 1u + c.xdi + c.dsk) << "nothing may be created";
    }
}

TEST(Dispatch, RebuildWithoutCompanionFilesStops) {
    TempFolder folder;
    const auto log = folder.File("disk.log");
    WriteBytes(log, Padded("Analyze file: x\r\nFDI file detected.\r\n"));
    RecordingWindow window;
    Seam seam;
    FormDropFiles(window, {log}, seam.formats());
    // The search for companions comes before the report is read: there is no "Analyze file:" line,
    // and the missing file is named by its .xdi path.
    EXPECT_EQ(window.Lines(),
              (Lines{"Image file recovering from .xdi file.", "", log + " - OK!",
                     folder.File("disk.xdi") + " - Not found!", "Analyze file stopped."}));
    EXPECT_TRUE(seam.calls.empty());
}

TEST(Dispatch, AOneLineReportIsAnErrorThatAddsNoFurtherLine) {
    TempFolder folder;
    const auto log = folder.File("disk.log");
    // Long enough to pass the size check and without a line end, so the search for a second line
    // finds nothing.
    WriteBytes(log, Padded("Analyze file: a very long single line without end"));
    WriteBytes(folder.File("disk.xdi"), "x");
    RecordingWindow window;
    Seam seam;
    const auto result = FormDropFiles(window, {log}, seam.formats());
    EXPECT_EQ(result.Outcome, DropOutcome::Failed);
    ASSERT_EQ(window.errors.size(), 1u);
    // The error goes to the window's errors, and the report ends with the last line added before
    // it.
    EXPECT_EQ(window.Lines().back(), "Analyze file: " + log);
    EXPECT_TRUE(seam.calls.empty());
}

TEST(Dispatch, AnErrorInsideAnAnalyserIsShownAndEndsTheBulkUpdate) {
    TempFolder folder;
    const auto name = folder.File("disk.fdi");
    WriteBytes(name, Padded("FDI"));
    // Only the FDI entry is filled, as the dropped file has that signature; the other two are
    // never called here.
    const auto failing = StandInFormats(
        [](DropContext& context) {
            BulkUpdate update(context.Window);
            context.Window.AddLine("before");
            // Opening a file that isn't there throws, so the line after it is not reached.
            common::InFile missing(context.FileName + ".missing");
            context.Window.AddLine("never");
        },
        {}, {});
    RecordingWindow window;
    const auto result = FormDropFiles(window, {name}, failing);
    EXPECT_EQ(result.Outcome, DropOutcome::Failed);
    EXPECT_EQ(window.Lines(), Lines{"before"});
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find("disk.fdi.missing"), std::string::npos);
    // The exception passes through BulkUpdate's scope, which must end the update on the way out,
    // or the window would stay in it.
    EXPECT_EQ(window.updateDepth, 0);
    EXPECT_TRUE(window.messages.empty());
}

TEST(AnalysisFrame, OpeningAndTailWithBothBoxesTicked) {
    TempFolder folder;
    const auto name = folder.File("disk.fdi");
    WriteBytes(name, Padded("FDI"));
    WriteBytes(folder.File("disk.log"), "previous log");
    RecordingWindow window;
    window.dumpWanted = window.logWanted = true;
    // Leaves the progress bar showing, so that the check below proves BeginAnalysis hides it.
    window.SetProgressMax(7);
    window.ShowProgress();
    DropContext context(window);
    context.FileName = name;
    BeginAnalysis(context);
    EXPECT_EQ(window.statusText, "   disk.fdi");
    EXPECT_EQ(window.statusHint, "disk.fdi");
    EXPECT_FALSE(window.progressVisible);
    EXPECT_TRUE(context.DumpWanted);
    window.AddLine("FDI file detected.");
    // The callback supplies the dump's content; FinishAnalysis chooses the file, reports it and
    // then saves the log.
    FinishAnalysis(context, true, [](common::SafeOutFile& dump) { dump.Write("DATA"); });

    const auto xdi = folder.File("disk.xdi");
    const auto log = folder.File("disk.log");
    const Lines expected = {"Analyze file: " + name,
                            "FDI file detected.",
                            "",
                            "Data dump saved in file: ",
                            xdi,
                            "",
                            "Analyze file complete.",
                            "",
                            "Log saved to file: ",
                            log};
    EXPECT_EQ(window.Lines(), expected);
    EXPECT_EQ(ReadBytes(xdi), "DATA");
    // The saved log includes the two lines that announce it, so they must be added before the
    // report is written out. The earlier content of the file is replaced.
    std::string saved;
    for (const auto& line : expected) saved += line + "\r\n";
    EXPECT_EQ(ReadBytes(log), saved);
}

TEST(AnalysisFrame, NoDumpWhenNotAllowedAndNeverOverTheImageItself) {
    TempFolder folder;
    // The image bears the very name its dump would get.
    const auto image = folder.File("disk.xdi");
    WriteBytes(image, Padded("FDI"));
    RecordingWindow window;
    window.dumpWanted = true;
    DropContext context(window);
    context.FileName = image;
    BeginAnalysis(context);
    // Dumping is ticked in the window, but the analysis doesn't allow it here, so the callback
    // must not run.
    FinishAnalysis(context, false, [](common::SafeOutFile&) { FAIL() << "no dump expected"; });
    EXPECT_EQ(window.Lines().back(), "Analyze file complete.");

    EXPECT_THROW(FinishAnalysis(context, true, [](common::SafeOutFile& dump) { dump.Write("X"); }),
                 common::FileError);
    // The refusal must come before anything is written, leaving the image byte for byte as it was.
    EXPECT_EQ(ReadBytes(image), Padded("FDI"));
}
