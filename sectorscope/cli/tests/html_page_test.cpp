#include "sectorscope/cli/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "common/testing/run_command.h"
#include "common/testing/temp_folder.h"
#include "sectorscope/testing/recording_window.h"
#include "sectorscope/testing/state_images.h"
#include "tools/imagebuilder/fat12_disk.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/trdos_disk.h"

using common::testing::ReadBytes;
using common::testing::RunCommand;
using common::testing::WriteBytes;
using namespace sectorscope;

namespace {

constexpr const char* ScriptName = "<script>x.fdi";

std::string GoodFdi() {
    const auto bytes = imagebuilder::BuildFdiFromParams(imagebuilder::Params(
        {{"cylinders", "2"}, {"heads", "1"}, {"sectors", "3"}, {"flags", "4"}}));
    return std::string(bytes.begin(), bytes.end());
}

// A folder of one image of each format with every sector state, a file no
// format takes, and an image whose name is markup.
struct Collection {
    common::testing::DiskFolder folder;
    std::string images = folder.File("images");
    std::vector<std::string> names;
    std::map<std::string, DropResult> results;

    Collection() {
        common::testing::RunCommand("/bin/mkdir", {images});
        for (const auto& image : sectorscope::testing::StateImages())
            Put(image.FileName, std::string(image.Bytes.begin(), image.Bytes.end()));
        Put("notes.txt", std::string(40, 'z'));
        Put(ScriptName, GoodFdi());
        std::sort(names.begin(), names.end());
    }
    void Put(const std::string& name, const std::string& bytes) {
        const std::string path = images + "/" + name;
        WriteBytes(path, bytes);
        names.push_back(path);
        sectorscope::testing::RecordingWindow window;
        results[path] = FormDropFiles(window, {path});
    }
};

std::string ChromiumPath() {
    std::string path;
    if (FILE* pipe = popen("command -v chromium", "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) path += buffer;
        pclose(pipe);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

// The page with the checks appended, opened headless; what the checks wrote, by name.
std::map<std::string, std::string> CheckInChromium(common::testing::DiskFolder& folder,
                                                   const std::string& page) {
    const std::string checked = folder.File("checked.html");
    WriteBytes(checked, ReadBytes(page) + "<script>" + ReadBytes(PAGE_CHECKS_JS) + "</script>\n");
    const auto run = RunCommand(ChromiumPath(),
                                {"--headless", "--no-sandbox", "--disable-gpu",
                                 "--user-data-dir=" + folder.File("profile"),
                                 "--virtual-time-budget=5000", "--dump-dom", "file://" + checked});
    std::map<std::string, std::string> seen;
    const auto begin = run.out.rfind("<pre id=\"checks\">");
    EXPECT_NE(begin, std::string::npos) << run.out.substr(0, 2000) << run.err;
    if (begin == std::string::npos) return seen;
    const auto end = run.out.find("</pre>", begin);
    std::string text = run.out.substr(begin + 17, end - begin - 17);
    for (std::size_t at = 0; at < text.size();) {
        auto eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(at, eol - at);
        const auto equals = line.find('=');
        if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
        at = eol + 1;
    }
    return seen;
}

std::string Unescaped(std::string text) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, from.size(), to);
    }
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// "<" never reaches the page inside its data, whatever a name holds; bytes that
// are not UTF-8 do not stop the record.
TEST(HtmlPage, DataCannotEndItsScriptElement) {
    const std::string text =
        cli::ScriptJson({{"f", "a</script><script>alert(1)</script>\xff"}, {"n", 1}});
    EXPECT_EQ(text.find('<'), std::string::npos) << text;
    const auto back = nlohmann::json::parse(text);
    EXPECT_EQ(back.at("f"), "a</script><script>alert(1)</script>\xEF\xBF\xBD");
}

// The page comes beside the other outputs without changing them, and only when
// its name is given.
TEST(HtmlPage, CombinesWithJsonLogDumpAndMap) {
    Collection files;
    const std::string page = files.folder.File("page.html");
    // Once before, so that both runs find the same outputs of the last.
    RunCommand(SECTORSCOPE_CLI, {"-r", "-l", "-d", "--map", files.images});
    const auto plain =
        RunCommand(SECTORSCOPE_CLI, {"-r", "--json", "-l", "-d", "--map", files.images});
    const auto paged =
        RunCommand(SECTORSCOPE_CLI, {"-r", "--json", "-ld", "--map", "--html", page, files.images});
    EXPECT_EQ(paged.status, plain.status);
    EXPECT_EQ(paged.out, plain.out);
    const std::string html = ReadBytes(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("</html>"), std::string::npos);
    // Self-contained: nothing fetched from elsewhere.
    for (const char* outside : {"src=\"", "href=\"http", "url(http", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_EQ(html.find(ScriptName), std::string::npos);

    const auto joined =
        RunCommand(SECTORSCOPE_CLI, {"--summary", "--html=" + page, files.names[0]});
    EXPECT_EQ(joined.out, RunCommand(SECTORSCOPE_CLI, {"--summary", files.names[0]}).out);
    // Replaced whole: only the one file's record is left.
    EXPECT_EQ(ReadBytes(page).find("notes.txt"), std::string::npos);
    for (const auto& arguments :
         {std::vector<std::string>{"--html"}, {"--html=", files.names[0]}}) {
        const auto usage = RunCommand(SECTORSCOPE_CLI, arguments);
        EXPECT_EQ(usage.status, 64);
        EXPECT_NE(usage.err.find("--html needs the name of the page"), std::string::npos);
    }
}

// A track in trouble is shown by its own line and the lines of its troubled sectors, wherever
// they stand on it; past a dozen, how many more there are.
TEST(HtmlPage, ATroubledTrackShowsItsLineAndItsTroubledSectorsLines) {
    common::testing::DiskFolder folder;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> flags; // per sector: 0x04 passed the CRC at 512 bytes
        std::vector<int> troubled;       // R of the sectors shown
        int more;
    };
    std::vector<std::uint8_t> many(14, 0x00);
    const std::vector<Case> cases = {
        {"a CRC error on the last sector", {4, 4, 4, 4, 4, 4, 4, 4, 0}, {9}, 0},
        {"two apart", {0, 4, 4, 4, 0x84, 4}, {1, 5}, 0},
        {"fourteen", many, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imagebuilder::FdiImage image;
        image.cylinders = 1;
        image.heads = 1;
        image.tracks.resize(1);
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            imagebuilder::FdiSector sector;
            sector.R = static_cast<std::uint8_t>(i + 1);
            sector.N = 2;
            sector.Flags = c.flags[i];
            image.tracks[0].sectors.push_back(sector);
        }
        const auto bytes = imagebuilder::BuildFdi(image);
        const std::string name = folder.File("trouble.fdi");
        WriteBytes(name, std::string(bytes.begin(), bytes.end()));
        sectorscope::testing::RecordingWindow window;
        const DropResult result = FormDropFiles(window, {name});
        const auto record = cli::PageRecord(name, result, window.Lines());
        const auto& track = result.Disk.Tracks().at(0);
        nlohmann::ordered_json lines = {window.Lines().at(track.Line)};
        for (const int r : c.troubled)
            lines.push_back(window.Lines().at(result.Disk.Sectors().at(r - 1).Line));
        nlohmann::ordered_json expected = {0, lines};
        if (c.more) expected.push_back(c.more);
        EXPECT_EQ(record.at("l"), nlohmann::ordered_json::array({expected}));
        EXPECT_NE(lines[1].get<std::string>().find(
                      " SecNum-#" + std::string(1, "0123456789ABCDEF"[c.troubled[0] >> 4]) +
                      std::string(1, "0123456789ABCDEF"[c.troubled[0] & 15])),
                  std::string::npos)
            << lines[1];
    }
}

// The page's top names the program, when it was made (SOURCE_DATE_EPOCH standing in for the
// clock) and the folder the names are given from; with the clock fixed, a run again gives the
// same page to the byte.
TEST(HtmlPage, ItsTopNamesTheProgramTheTimeAndTheFolder) {
    common::testing::DiskFolder folder;
    WriteBytes(folder.File("a.fdi"), GoodFdi());
    const auto make = [&] {
        const auto run = RunCommand("/usr/bin/env",
                                    {"SOURCE_DATE_EPOCH=86400", SECTORSCOPE_CLI, "--summary",
                                     "--html", "page.html", "a.fdi"},
                                    folder.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadBytes(folder.File("page.html"));
    };
    const std::string page = make();
    const std::string opening = "id=\"page-run\">";
    const auto begin = page.find(opening) + opening.size();
    const auto run =
        nlohmann::json::parse(page.substr(begin, page.find("</script>", begin) - begin));
    EXPECT_EQ(run.at("by").get<std::string>().rfind("sectorscope-cli " PROJECT_VERSION, 0), 0u);
    EXPECT_EQ(run.at("made"), "1970-01-02 00:00 UTC");
    EXPECT_EQ(run.at("in"), folder.Path());
    EXPECT_EQ(make(), page);
}

// A page written inside the folder walked is not handled by the next run.
TEST(HtmlPage, TheNextWalkPassesOverThePage) {
    Collection files;
    const std::string page = files.images + "/index.html";
    const auto first =
        RunCommand(SECTORSCOPE_CLI, {"-r", "--summary", "--html", page, files.images});
    const auto second =
        RunCommand(SECTORSCOPE_CLI, {"-r", "--summary", "--html", page, files.images});
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.out.find("index.html"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("; outputs passed over 1"), std::string::npos) << second.out;
    EXPECT_EQ(ReadBytes(page).find("index.html"), std::string::npos);
}

// The page as a reader uses it, in a real browser: a row per file, sorting and
// filters that change what is shown, a detail view there and back, names as text.
TEST(HtmlPageInBrowser, TableSortsFiltersAndOpensDetails) {
    REQUIRE_PEER_PROGRAMS("Debian package chromium", "chromium");
    Collection files;
    const std::string page = files.folder.File("page.html");
    RunCommand(SECTORSCOPE_CLI, {"-r", "--summary", "--html", page, files.images});
    const auto seen = CheckInChromium(files.folder, page);
    ASSERT_EQ(seen.count("end"), 1u);

    EXPECT_EQ(seen.at("ready"), "1");
    EXPECT_EQ(seen.at("rows"), std::to_string(files.names.size()));
    // The page's own three scripts and the checks: a name made none.
    EXPECT_EQ(seen.at("scripts"), "4");
    std::string names;
    for (const auto& name : files.names) names += (names.empty() ? "" : "|") + name;
    EXPECT_EQ(Unescaped(seen.at("names")), names);

    std::vector<std::string> byName = files.names;
    std::sort(byName.begin(), byName.end(),
              [](const auto& a, const auto& b) { return Lower(a) < Lower(b); });
    EXPECT_EQ(Unescaped(seen.at("file-ascending")), byName.front());
    EXPECT_EQ(Unescaped(seen.at("file-descending")), byName.back());
    EXPECT_EQ(seen.at("file-sort"), "descending");
    std::int64_t most = 0;
    for (const auto& [name, result] : files.results)
        most = std::max(most, result.Sectors.value_or(-1));
    EXPECT_EQ(files.results.at(Unescaped(seen.at("most-sectors"))).Sectors.value_or(-1), most);

    EXPECT_EQ(seen.at("outcome-stopped"), "1"); // notes.txt
    EXPECT_EQ(seen.at("format-td0"), "1");
    std::string crc;
    for (const auto& name : byName) {
        const auto& sectors = files.results.at(name).Disk.Sectors();
        if (std::any_of(sectors.begin(), sectors.end(),
                        [](const DiskSector& s) { return WorstKind(s) == SectorKind::Crc; }))
            crc += (crc.empty() ? "" : "|") + name;
    }
    EXPECT_FALSE(crc.empty());
    // In the last order asked for (by the map): the same files, whatever their order.
    std::string shown = Unescaped(seen.at("state-crc"));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '|'), std::count(crc.begin(), crc.end(), '|'));
    for (const auto& name : byName)
        EXPECT_EQ(shown.find(name) != std::string::npos, crc.find(name) != std::string::npos)
            << name;
    EXPECT_EQ(seen.at("text-states"), "4");
    EXPECT_EQ(seen.at("all-again"), std::to_string(files.names.size()));

    EXPECT_EQ(seen.at("detail-open"), "true");
    EXPECT_EQ(seen.at("detail-name"), "true");
    EXPECT_NE(seen.at("detail-cells"), "0");
    EXPECT_EQ(seen.at("detail-stacked"), "0");
    EXPECT_NE(seen.at("detail-lines"), "0");
    // Each cell tells its states: a CRC error where the model has one.
    const auto& opened = files.results.at(Unescaped(seen.at("detail-of"))).Disk.Sectors();
    EXPECT_EQ(seen.at("detail-crc-cells"),
              std::to_string(std::count_if(opened.begin(), opened.end(),
                                           [](const DiskSector& s) { return s.Has(CrcError); })));
    EXPECT_EQ(seen.at("back-to-list"), "true");
    EXPECT_EQ(seen.at("focus-on-row"), "true");
    // Without --files the page has nothing of them.
    EXPECT_EQ(seen.at("damaged-filter"), "hidden");
    EXPECT_EQ(seen.at("heads").find("files"), std::string::npos);
    EXPECT_EQ(seen.at("detail-files"), "hidden");
}

// With --files: the table counts each disk's files and damaged ones, the filter keeps the
// disks with damaged files, the text box finds file names, the detail view lists the files
// with their verdicts, and a name made of markup stays text.
TEST(HtmlPageInBrowser, FilesColumnsFilterAndDetail) {
    REQUIRE_PEER_PROGRAMS("Debian package chromium", "chromium");
    common::testing::DiskFolder folder;
    const std::string images = folder.File("images");
    RunCommand("/bin/mkdir", {images});
    imagebuilder::WriteFile(
        images + "/a.fdi",
        imagebuilder::WrapFdi(imagebuilder::BuildTrdos(imagebuilder::SampleTrdos()), {}));
    imagebuilder::WriteFile(
        images + "/b.fdi",
        imagebuilder::WrapFdi(imagebuilder::BuildFat12(imagebuilder::SampleFat12()), {}));
    imagebuilder::TrdosDisk marked;
    marked.files.emplace_back("<i>x</i>", 'C', 0, imagebuilder::Bytes(300, 'x'));
    marked.files.emplace_back("game", 'C', 0, imagebuilder::Bytes(1000, 'g'));
    const auto plain = imagebuilder::BuildTrdos(marked);
    imagebuilder::WriteFile(
        images + "/c.fdi",
        imagebuilder::WrapFdi(plain, {{plain.SectorsOf("game.C")[0], imagebuilder::Damage::Crc}}));
    WriteBytes(images + "/d.fdi", GoodFdi());
    const std::string page = folder.File("page.html");
    const auto run = RunCommand(SECTORSCOPE_CLI, {"-r", "--files", "--html", page, images});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto seen = CheckInChromium(folder, page);
    ASSERT_EQ(seen.count("end"), 1u);

    EXPECT_NE(seen.at("heads").find("|warnings|files|damaged files|note|"), std::string::npos)
        << seen.at("heads");
    EXPECT_NE(seen.at("totals").find("files on the disks"), std::string::npos);
    EXPECT_EQ(seen.at("damaged-filter"), "shown");
    EXPECT_EQ(seen.at("damaged-only"), images + "/c.fdi");
    EXPECT_EQ(seen.at("text-file-name"), "2"); // a.fdi and c.fdi hold game.C
    EXPECT_EQ(seen.at("detail-of"), images + "/c.fdi");
    EXPECT_EQ(seen.at("detail-file-system"), "File system: TR-DOS, 2 files, 1 damaged");
    const std::string files = Unescaped(seen.at("detail-files"));
    EXPECT_EQ(
        files.rfind("<i>x<?i>.C;C;300;intact|game.C;C;1,000;damaged: 0/1/3 CRC error (line ", 0),
        0u)
        << files;
    EXPECT_EQ(seen.at("detail-markup"), "0");
    EXPECT_EQ(seen.at("scripts"), "4");
}

// A track the image holds twice (read again, or a protection) is drawn in a column of its
// own, as the map draws it: no cell hides another.
TEST(HtmlPageInBrowser, ATrackHeldTwiceGetsAColumnOfItsOwn) {
    REQUIRE_PEER_PROGRAMS("Debian package chromium", "chromium");
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> places;
    } cases[] = {
        {"every track once", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"a track read twice", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}},
        {"one side's track three times", {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DropResult result(DropOutcome::Handled, "");
        result.Format = "fdi";
        std::uint32_t line = 0;
        for (const auto& [cyl, head] : c.places) {
            result.Disk.AddTrack(static_cast<std::uint16_t>(cyl), static_cast<std::uint16_t>(head),
                                 0, line++);
            for (std::uint8_t r = 1; r <= 3; ++r)
                result.Disk.AddSector({static_cast<std::uint8_t>(cyl),
                                       static_cast<std::uint8_t>(head), r, 2, 0, 0, 512, line++,
                                       0});
        }
        common::testing::DiskFolder folder;
        const std::string page = folder.File("page.html");
        {
            cli::HtmlPage writer(page, {});
            writer.Add(folder.File("disk.fdi"), result, {});
            writer.Finish({}, 0);
        }
        const auto seen = CheckInChromium(folder, page);
        ASSERT_EQ(seen.count("end"), 1u);
        EXPECT_EQ(seen.at("detail-open"), "true");
        EXPECT_EQ(seen.at("detail-drawn"), std::to_string(3 * c.places.size()));
        EXPECT_EQ(seen.at("detail-stacked"), "0");
    }
}

// A walk that found nothing still gives a whole page, and says so.
TEST(HtmlPageInBrowser, AnEmptyWalkGivesAnHonestPage) {
    REQUIRE_PEER_PROGRAMS("Debian package chromium", "chromium");
    common::testing::DiskFolder folder;
    const std::string empty = folder.File("empty");
    RunCommand("/bin/mkdir", {empty});
    const std::string page = folder.File("page.html");
    const auto run = RunCommand(SECTORSCOPE_CLI, {"-r", "--html", page, empty});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto seen = CheckInChromium(folder, page);
    ASSERT_EQ(seen.count("end"), 1u);
    EXPECT_EQ(seen.at("ready"), "1");
    EXPECT_EQ(seen.at("rows"), "0");
    EXPECT_NE(seen.at("nothing").find("No file was found to handle."), std::string::npos);
    EXPECT_NE(seen.at("nothing").find(empty + ": no file to handle"), std::string::npos);
    EXPECT_NE(seen.at("totals").find("0 files"), std::string::npos);
}

namespace {

// A track of the detail view in full.
struct DrawnTrack {
    int cylinder = 0, head = 0;
    std::string letters;
    std::vector<int> ids;
    std::vector<std::uint16_t> states;
};

// The tracks as the page's script reads them: a 0 is the track before on the next side, or
// on the next cylinder's first; ids a list, or the first of ids counting up by one; states,
// when given, each sector's.
std::vector<DrawnTrack> DrawnTracks(const nlohmann::ordered_json& record) {
    const int lastHead = record.at("hm");
    std::vector<DrawnTrack> tracks;
    for (const auto& entry : record.at("d")) {
        if (entry == 0) {
            EXPECT_FALSE(tracks.empty());
            if (tracks.empty()) break;
            DrawnTrack next = tracks.back();
            if (next.head < lastHead) {
                ++next.head;
            } else {
                ++next.cylinder;
                next.head = 0;
            }
            tracks.push_back(next);
            continue;
        }
        DrawnTrack track;
        track.cylinder = entry.at(0);
        track.head = entry.at(1);
        track.letters = entry.at(2);
        for (std::size_t s = 0; s < track.letters.size(); ++s) {
            const auto& ids = entry.at(3);
            track.ids.push_back(ids.is_array() ? ids.at(s).get<int>()
                                               : ids.get<int>() + static_cast<int>(s));
            track.states.push_back(entry.size() > 4 ? entry.at(4).at(s).get<std::uint16_t>() : 0);
        }
        tracks.push_back(track);
    }
    return tracks;
}

} // namespace

// The page's compact tracks, read back as its script reads them, are the tracks the builder
// made: their places, ids in whatever order, each sector's states and letter; and the ids
// of another track are listed with their C and H.
TEST(HtmlPage, TheDrawnTracksAreWhatTheBuilderMade) {
    for (const auto& image : sectorscope::testing::BuiltImages()) {
        SCOPED_TRACE(image.FileName);
        common::testing::TempFolder folder;
        const std::string name = folder.File(image.FileName);
        WriteBytes(name, std::string(image.Built.Image.begin(), image.Built.Image.end()));
        sectorscope::testing::RecordingWindow window;
        const DropResult result = FormDropFiles(window, {name});
        const auto record = cli::PageRecord(name, result, window.Lines());
        const auto drawn = DrawnTracks(record);
        const auto& made = image.Built.Tracks;
        ASSERT_EQ(drawn.size(), made.size());
        nlohmann::ordered_json foreign = nlohmann::ordered_json::array();
        for (std::size_t t = 0; t < made.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(drawn[t].cylinder, made[t].Cylinder);
            EXPECT_EQ(drawn[t].head, made[t].Head);
            std::vector<int> ids;
            std::vector<std::uint16_t> states;
            std::string letters;
            for (std::size_t s = 0; s < made[t].Sectors.size(); ++s) {
                const auto& sector = made[t].Sectors[s];
                ids.push_back(sector.R);
                DiskSector modelled;
                modelled.States = sectorscope::testing::ModelStates(sector.Troubles);
                states.push_back(modelled.States);
                letters += cli::SectorLetters[static_cast<std::size_t>(WorstKind(modelled)) * 8 +
                                              std::min<std::size_t>(sector.N, 7)];
                if (sector.C != made[t].Cylinder || sector.H != made[t].Head)
                    foreign.push_back({t, s, sector.C, sector.H});
            }
            EXPECT_EQ(drawn[t].ids, ids);
            EXPECT_EQ(drawn[t].states, states);
            EXPECT_EQ(drawn[t].letters, letters);
        }
        EXPECT_EQ(record.at("x"), foreign);
    }
}
