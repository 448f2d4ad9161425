#include "html_page.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/file_layer.h"
#include "common/version_text.h"
#include "console_run.h"
#include "image_files.h"
#include "result_lines.h"
#include "sectorscope/map/disk_map.h"

namespace sectorscope::cli {

using nlohmann::ordered_json;

namespace {

constexpr std::size_t WarningsKept = 50;
constexpr std::size_t OddSectorsKept = 4000;
// Enough to see what went wrong; the log holds every line.
constexpr std::size_t TroubledTracksKept = 16;
constexpr std::size_t SectorLinesPerTrack = 12;
// Files of one image the detail view lists; the count says how many there are in all.
constexpr std::size_t FilesKept = 2000;
// The mark of a track without sectors, after the sector kinds.
constexpr std::size_t UnformattedMark = SectorKinds;

ordered_json Number(const std::optional<std::int64_t>& value) {
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

std::size_t WorstOf(const DiskModel& disk, const DiskTrack& track) {
    if (track.Unformatted()) return UnformattedMark;
    std::size_t worst = SectorKinds - 1;
    for (const auto& sector : disk.SectorsOf(track))
        worst = std::min(worst, static_cast<std::size_t>(WorstKind(sector)));
    return worst;
}

// The tracks as the detail view draws them: [cylinder, head, letters, ids, states?], ids
// the first R when they count up from it, else every R; states, each sector's, only when
// one has any. A track like the one before it, on the next side or cylinder, is just 0:
// a whole regular disk takes a few hundred bytes.
ordered_json DrawnTracks(const DiskModel& disk, std::uint16_t lastHead) {
    ordered_json tracks = ordered_json::array();
    ordered_json before;
    std::uint16_t c = 0, h = 0;
    for (const auto& track : disk.Tracks()) {
        const auto sectors = disk.SectorsOf(track);
        std::string letters;
        bool counting = true, odd = false;
        ordered_json ids = ordered_json::array(), states = ordered_json::array();
        for (std::size_t s = 0; s < sectors.size(); ++s) {
            const auto kind = static_cast<std::size_t>(WorstKind(sectors[s]));
            letters += SectorLetters[kind * 8 + std::min<std::size_t>(sectors[s].N, 7)];
            counting = counting && sectors[s].R == static_cast<std::size_t>(sectors[0].R) + s;
            ids.push_back(sectors[s].R);
            states.push_back(sectors[s].States);
            odd = odd || sectors[s].States != 0;
        }
        ordered_json shape = {letters, sectors.empty() ? ordered_json(0)
                                       : counting      ? ordered_json(sectors[0].R)
                                                       : ids};
        if (odd) shape.push_back(states);
        const bool next =
            !before.is_null() && (h < lastHead ? track.Cylinder == c && track.Head == h + 1
                                               : track.Cylinder == c + 1 && track.Head == 0);
        if (next && shape == before) {
            tracks.push_back(0);
        } else {
            ordered_json entry = {track.Cylinder, track.Head};
            for (const auto& part : shape) entry.push_back(part);
            tracks.push_back(std::move(entry));
        }
        before = std::move(shape);
        c = track.Cylinder;
        h = track.Head;
    }
    return tracks;
}

// The catalogue as the page shows it: fy its file system ("" none), fc and fd the files
// proper and those not intact (null without a catalogue), fn why none was read, fl the
// entries [name, type, size, verdict word, verdict text, deleted] up to FilesKept, fe all.
void AddFiles(ordered_json& record, const ImageFiles& files) {
    const auto& catalogue = files.Catalogue;
    const auto totals = files.Totals();
    const bool read = files.NotRead.empty() && catalogue.Recognised();
    ordered_json list = ordered_json::array();
    for (const auto& entry : catalogue.Files) {
        if (list.size() >= FilesKept) break;
        std::string type = entry.Folder ? "folder" : entry.Type;
        if (entry.User >= 0)
            type = "user " + std::to_string(entry.User) + (type.empty() ? "" : " " + type);
        list.push_back({entry.Name, type, entry.Size, common::files::VerdictWord(entry.Judgement),
                        common::files::VerdictText(files.Volume, entry), entry.Deleted});
    }
    record["fy"] = catalogue.System;
    record["fc"] = read ? ordered_json(totals.Files) : ordered_json(nullptr);
    record["fd"] = read ? ordered_json(totals.Damaged + totals.Incomplete) : ordered_json(nullptr);
    record["fn"] = !files.Error.empty() ? files.Error : files.NotRead;
    record["fl"] = std::move(list);
    record["fe"] = catalogue.Files.size();
}

} // namespace

ordered_json PageRecord(const std::string& file, const DropResult& result,
                        const std::vector<std::string>& report, const ImageFiles* files) {
    const DiskModel& disk = result.Disk;
    ordered_json warnings = ordered_json::array();
    std::uint64_t warningCount = 0;
    for (const auto& warning : result.Warnings) {
        if (warnings.size() < WarningsKept || warning.OutputNotWritten)
            warnings.push_back({warning.Text, warning.Times});
        warningCount += warning.Times;
    }
    std::array<std::uint64_t, SectorKinds + 1> kinds{};
    std::string marks;
    ordered_json odd = ordered_json::array();
    ordered_json lines = ordered_json::array();
    std::uint64_t troubled = 0;
    const auto& tracks = disk.Tracks();
    std::uint16_t lastHead = 0;
    for (const auto& track : tracks) lastHead = std::max(lastHead, track.Head);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto worst = WorstOf(disk, tracks[t]);
        marks += static_cast<char>('0' + worst);
        if (worst == UnformattedMark) ++kinds[UnformattedMark];
        const auto sectors = disk.SectorsOf(tracks[t]);
        for (std::size_t s = 0; s < sectors.size(); ++s) {
            ++kinds[static_cast<std::size_t>(WorstKind(sectors[s]))];
            // Ids of another track: their C and H, which the drawn tracks leave out.
            if ((sectors[s].C != tracks[t].Cylinder || sectors[s].H != tracks[t].Head) &&
                odd.size() < OddSectorsKept)
                odd.push_back({t, s, sectors[s].C, sectors[s].H});
        }
        if (worst == SectorKinds - 1) continue;
        ++troubled;
        if (lines.size() >= TroubledTracksKept) continue;
        // The track's own line, then the lines of its sectors in trouble, wherever they stand.
        std::vector<std::string> excerpt;
        if (tracks[t].Line < report.size()) excerpt.push_back(report[tracks[t].Line]);
        std::size_t shown = 0, more = 0;
        for (const auto& sector : sectors) {
            if (sector.States == 0 || sector.Line == NoLine || sector.Line >= report.size())
                continue;
            if (shown++ < SectorLinesPerTrack)
                excerpt.push_back(report[sector.Line]);
            else
                ++more;
        }
        if (excerpt.empty()) continue;
        lines.push_back({t, excerpt});
        if (more > 0) lines.back().push_back(more);
    }
    std::string geometry;
    if (result.Tracks || result.Sides)
        geometry = (result.Tracks ? std::to_string(*result.Tracks) : "-") + "x" +
                   (result.Sides ? std::to_string(*result.Sides) : "-");
    const bool handled = result.Outcome == DropOutcome::Handled;
    // Short keys, as a page of thousands of files repeats them; the template's script reads
    // them by the same names:
    //   f file, o outcome, t type (format), g geometry "tracks x sides", s most sectors on a
    //   track, n number of sectors, bh / bd data size by headers / by data, a sizes agree,
    //   r reason it ended early, nt note, w warnings [text, times], wc warnings in all,
    //   b backup kept, k count per sector kind then unformatted tracks, m each track's worst
    //   kind as '0' + kind, i incomplete disk, hm highest head, d drawn tracks (DrawnTracks),
    //   x [track, sector, C, H] of sectors with another track's ids, l [track, lines, more?]
    //   of troubled tracks, lt troubled tracks in all. With the files (AddFiles): fy file
    //   system, fc files, fd damaged or incomplete ones, fn why none were read, fl the files
    //   kept [name, type, size, verdict word, verdict text, deleted], fe entries in all.
    ordered_json record = {
        {"f", file},
        {"o", SummaryWord(result)},
        {"t", result.Format},
        {"g", geometry},
        {"s", Number(result.TrackSectors)},
        {"n", Number(result.Sectors)},
        {"bh", Number(result.SizeByHeaders)},
        {"bd", Number(result.SizeByData)},
        {"a", result.SizesAgree ? ordered_json(*result.SizesAgree) : nullptr},
        {"r", handled ? std::string() : ReasonNote(result)},
        {"nt", SummaryNote(file, result)},
        {"w", warnings},
        {"wc", warningCount},
        {"b", result.Backup},
        {"k", kinds},
        {"m", marks},
        {"i", disk.Begun() && !disk.Complete()},
        {"hm", lastHead},
        {"d", DrawnTracks(disk, lastHead)},
        {"x", odd},
        {"l", lines},
        {"lt", troubled},
    };
    if (files) AddFiles(record, *files);
    return record;
}

std::string ScriptJson(const ordered_json& value) {
    const std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    // "<" stands only inside strings, where its escape means the same.
    for (const char c : text) {
        if (c == '<')
            out += "\\u003c";
        else
            out += c;
    }
    return out;
}

namespace {

constexpr std::string_view DataMark = "@PAGE_DATA@";

// When the page was made, in UTC to the minute; SOURCE_DATE_EPOCH (seconds) stands in for
// the clock, so that a run can be repeated to the byte.
std::string MadeAt() {
    std::time_t now = std::time(nullptr);
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH"); fixed && *fixed) {
        char* end = nullptr;
        const long long seconds = std::strtoll(fixed, &end, 10);
        if (end && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
    }
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// The folder the run worked in: the files' names are given from there.
std::string WorkingFolder() {
    std::error_code error;
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : common::FromPath(folder);
}

std::string_view TemplateBefore() {
    const auto page = PageTemplate();
    return page.substr(0, page.find(DataMark));
}

std::string_view TemplateAfter() {
    const auto page = PageTemplate();
    return page.substr(page.find(DataMark) + DataMark.size());
}

} // namespace

bool IsOwnPage(const std::string& name) {
    static const std::size_t head = [] {
        const auto page = PageTemplate();
        return page.find(PageMarker) + PageMarker.size();
    }();
    try {
        const common::DroppedFile dropped = common::OpenDropped(name, 0, "a page", common::Links::Refuse);
        if (!dropped.File) return false;
        std::string bytes(head, '\0');
        bytes.resize(dropped.File->Read(bytes.data(), bytes.size()));
        return bytes.starts_with("<!DOCTYPE html>") && bytes.find(PageMarker) != std::string::npos;
    } catch (const common::FileError&) {
        return false;
    }
}

HtmlPage::HtmlPage(const std::string& target, const std::vector<std::string>& protect, bool files)
    : out_(std::make_unique<common::SafeOutFile>(target, protect)), files_(files) {
    out_->Write(TemplateBefore());
    out_->Write("<script type=\"application/json\" id=\"page-files\">[");
}

HtmlPage::~HtmlPage() = default;

void HtmlPage::Add(const std::string& file, const DropResult& result,
                   const std::vector<std::string>& report, const ImageFiles* files) {
    out_->Write(first_ ? "\n" : ",\n");
    first_ = false;
    out_->Write(ScriptJson(PageRecord(file, result, report, files)));
}

void HtmlPage::Finish(const std::vector<std::string>& emptyFolders, std::size_t outputsPassedOver) {
    out_->Write("]</script>\n<script type=\"application/json\" id=\"page-run\">");
    ordered_json kinds = ordered_json::array();
    for (std::size_t k = 0; k < SectorKinds; ++k) {
        const auto& style = map::StyleOf(static_cast<SectorKind>(k));
        kinds.push_back({style.Name, style.Colour, style.Hatched});
    }
    kinds.push_back({map::UnformattedName, map::UnformattedColour, false});
    ordered_json states = ordered_json::array();
    for (unsigned bit = 0; bit < 16; ++bit) {
        DiskSector sector;
        sector.States = static_cast<std::uint16_t>(1u << bit);
        const auto names = map::StateNames(sector);
        if (names.empty()) break;
        states.push_back(names.front());
    }
    out_->Write(ScriptJson({{"by", common::VersionText(Program)},
                            {"made", MadeAt()},
                            {"in", WorkingFolder()},
                            {"empty", emptyFolders},
                            {"passed", outputsPassedOver},
                            {"kinds", kinds},
                            {"letters", SectorLetters},
                            {"states", states},
                            {"files", files_}}));
    out_->Write("</script>\n");
    out_->Write(TemplateAfter());
    out_->Commit();
}

} // namespace sectorscope::cli
