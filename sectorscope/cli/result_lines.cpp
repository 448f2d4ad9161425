/*
 * Turns the result of one handled file into a summary row, a short note, a JSON line or an exit
 * status. JsonOf builds the object for a file; PrintJson writes it and can stream the sector list
 * after it without holding the whole list in memory. SummaryTable counts while it prints rows, so
 * Totals has to come after the last Row. Outcome words, format words and columns sit in tables
 * whose order the counters and cells depend on.
 */
#include "result_lines.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/shown_name.h"
#include "convert_run.h"
#include "image_files.h"
#include "sectorscope/map/disk_map.h"

namespace sectorscope::cli {

using nlohmann::ordered_json;

namespace {

// The totals count the words of the summary's rows in this order.
constexpr std::array<std::string_view, 5> SummaryWords = {"ok", "rebuilt", "stopped", "ignored",
                                                          "error"};
// The totals count formats in this order; the last stands for none.
constexpr std::array<std::string_view, 6> FormatWords = {"fdi",  "td0", "dsk",
                                                         "edsk", "log", "none"};

std::size_t FormatIndex(const std::string& format) {
    // The search stops at the last entry without comparing it, so an empty or unknown format gives
    // "none" and the index is always within the table: "dsk" gives 2, "" gives 5.
    std::size_t i = 0;
    while (i + 1 < FormatWords.size() && FormatWords[i] != format) ++i;
    return i;
}

std::size_t SummaryIndex(std::string_view word) {
    // Bounded the same way, with "error" as the catch-all. A new word from SummaryWord needs an
    // entry in SummaryWords, or it is counted as an error.
    std::size_t i = 0;
    while (i + 1 < SummaryWords.size() && SummaryWords[i] != word) ++i;
    return i;
}

ordered_json Number(const std::optional<std::int64_t>& value) {
    // Null keeps "not known" apart from a real 0.
    return value ? ordered_json(*value) : ordered_json(nullptr);
}

std::string Text(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "-";
}

// The states of a summary note: few words, as the count makes them.
struct StateWords {
    SectorState State;
    std::string_view One, Many;
};
// The order here also settles ties in StatesNote, where states with equal counts keep their place
// in this table.
constexpr std::array<StateWords, 10> NoteWords = {{
    {DataAbsent, "no data", "no data"},
    {DataShort, "data short", "data short"},
    {DataLong, "data long", "data long"},
    {CrcError, "CRC error", "CRC errors"},
    {DeletedData, "deleted", "deleted"},
    {NoIdField, "without ID field", "without ID field"},
    {RepeatedId, "repeated id", "repeated ids"},
    {ForeignId, "id of another track", "ids of another track"},
    {LargeSize, "size code above 6", "size code above 6"},
    {OtherSideId, "id of another side", "ids of another side"},
}};

// "14 CRC errors, 2 deleted, 1 no data": the most frequent first; empty for a good disk.
std::string StatesNote(const DiskModel& disk) {
    // A sector with several states counts once under each, so the numbers in a note can add up to
    // more than the sectors on the disk.
    std::array<std::uint64_t, NoteWords.size()> counts{};
    for (const auto& sector : disk.Sectors())
        for (std::size_t i = 0; i < NoteWords.size(); ++i)
            counts[i] += sector.Has(NoteWords[i].State) ? 1 : 0;
    std::array<std::size_t, NoteWords.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted rather than counts, so each count stays tied to its words. Stable, for a
    // fixed order among equals: 1 no data, 2 CRC errors and 2 deleted give "2 CRC errors, 2
    // deleted, 1 no data".
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
    std::string note;
    for (const std::size_t i : order) {
        // Counts fall from here on, so the first zero ends the list.
        if (counts[i] == 0) break;
        if (!note.empty()) note += ", ";
        note += std::to_string(counts[i]) + " " +
                std::string(counts[i] == 1 ? NoteWords[i].One : NoteWords[i].Many);
    }
    return note;
}

} // namespace

// The reason a file was stopped or ignored, the error (the row names the file),
// where the image a rebuild replaced was kept, or else the sectors in trouble and the
// first warning.
std::string SummaryNote(const std::string& file, const DropResult& result) {
    if (result.Outcome == DropOutcome::Failed)
        return std::string(common::WithoutFileName(result.Detail, file));
    // Only stopped and ignored files reach this line; everything below deals with handled ones.
    if (result.Outcome != DropOutcome::Handled) return ReasonNote(result);
    if (result.ReplacedImage)
        return result.Backup.empty()
                   ? "previous image replaced, no backup"
                   : "previous image kept as " + common::ExtractFileName(result.Backup);
    // An output asked for and not written comes before what the image's own states and
    // warnings say.
    std::string note;
    // Only the first such warning is taken, wherever it stands in the list.
    for (const auto& warning : result.Warnings)
        if (warning.OutputNotWritten) {
            note = warning.Text;
            break;
        }
    const std::string states = StatesNote(result.Disk);
    if (!states.empty()) note += (note.empty() ? "" : "; ") + states;
    // If the first warning is itself an output not written, the loop above has already put it in
    // the note. With warnings A, then B for an output not written, and one deleted sector, the
    // note reads "B; 1 deleted; A".
    if (!result.Warnings.empty() && !result.Warnings.front().OutputNotWritten)
        note += (note.empty() ? "" : "; ") + result.Warnings.front().Text;
    return note;
}

namespace {

struct Column {
    std::string_view Title;
    std::size_t Width;
    bool Right;
};
// The note has to stay last: ColumnsShown and Row both insert their optional columns just before
// the end.
constexpr std::array<Column, 8> Columns = {{
    {"outcome", 7, false},
    {"format", 6, false},
    {"tracks", 9, true},
    {"sectors", 7, true},
    {"by headers", 11, true},
    {"by data", 11, true},
    {"sizes", 6, false},
    {"note", 40, false},
}};
// With --files, before the note.
constexpr std::array<Column, 2> FileColumns = {{{"files", 6, true}, {"damaged", 7, true}}};

// A conversion's column, before the note.
constexpr Column LostColumn = {"lost", 8, false};

// The columns in their widths, then the file name.
void PrintRow(std::ostream& out, const std::vector<Column>& columns,
              const std::vector<std::string>& cells, std::string_view file) {
    std::string row;
    // Runs over the cells, so there must be no more of them than columns.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string cell = common::FitColumns(cells[i], columns[i].Width);
        // Relies on FitColumns having cut the cell to the column's width: a wider cell would wrap
        // this unsigned subtraction into a huge pad. "ok" in the 7 wide outcome column gets 5
        // spaces, then the 2 between columns.
        const std::string pad(columns[i].Width - common::Columns(cell), ' ');
        row += columns[i].Right ? pad + cell : cell + pad;
        row += "  ";
    }
    row += file;
    out << row << '\n';
}

std::vector<Column> ColumnsShown(bool converting, bool files) {
    std::vector<Column> columns(Columns.begin(), Columns.end());
    // Each insertion goes before the note, so with both options the end reads files, damaged,
    // lost, note. Row must insert its cells in the same order.
    if (files) columns.insert(columns.end() - 1, FileColumns.begin(), FileColumns.end());
    if (converting) columns.insert(columns.end() - 1, LostColumn);
    return columns;
}

} // namespace

namespace {

struct OutcomeShown {
    std::string_view Word;
    int Status;
};

OutcomeShown Shown(DropOutcome outcome) {
    // No default case, so a compiler that checks enum switches can point out an outcome added
    // later. Failed leaves the switch and shares the return below with any value outside the enum.
    switch (outcome) {
    case DropOutcome::Handled:
        return {"ok", common::ExitOk};
    case DropOutcome::Stopped:
        return {"stopped", common::ExitStopped};
    case DropOutcome::Ignored:
        return {"ignored", common::ExitStopped};
    case DropOutcome::Failed:
        break;
    }
    return {"error", common::ExitFileError};
}

} // namespace

std::string ReasonNote(const DropResult& result) {
    if (!result.BrokenLog) return result.Detail;
    return "line " + std::to_string(result.BrokenLog->Line) + ": expected " +
           result.BrokenLog->Expected + " (" + result.Detail + ")";
}

std::string_view OutcomeWord(DropOutcome outcome) {
    return Shown(outcome).Word;
}

std::string_view SummaryWord(const DropResult& result) {
    // Only a handled file can be "rebuilt"; a failed one stays "error" even with ReplacedImage
    // set. JsonOf uses OutcomeWord instead, so a rebuild has the outcome "ok" there.
    if (result.Outcome == DropOutcome::Handled && result.ReplacedImage) return "rebuilt";
    return OutcomeWord(result.Outcome);
}

int ExitStatusOf(const DropResult& result) {
    return Shown(result.Outcome).Status;
}

constexpr std::size_t WarningsListed = 1000;

namespace {

void AppendNumber(std::string& out, std::uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars always has room.
    // It writes no terminator, hence the append by range.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A track with its sectors as JSON, as a compact dump of the same object would give it; written
// by hand, since a million sectors as JSON objects took gigabytes.
void AppendTrackJson(std::string& out, const DiskModel& disk, const DiskTrack& track) {
    out += "{\"cylinder\":";
    AppendNumber(out, track.Cylinder);
    out += ",\"head\":";
    AppendNumber(out, track.Head);
    out += ",\"position\":";
    AppendNumber(out, track.Position);
    out += ",\"sectors\":[";
    bool first = true;
    // The comma goes before every sector but the first, so a track without sectors still gives a
    // valid empty list.
    for (const auto& sector : disk.SectorsOf(track)) {
        out += first ? "{\"c\":" : ",{\"c\":";
        first = false;
        AppendNumber(out, sector.C);
        out += ",\"h\":";
        AppendNumber(out, sector.H);
        out += ",\"r\":";
        AppendNumber(out, sector.R);
        out += ",\"n\":";
        AppendNumber(out, sector.N);
        out += ",\"stored\":";
        AppendNumber(out, sector.Stored);
        out += ",\"states\":[";
        bool firstState = true;
        // Plain ASCII names: nothing to escape.
        for (const auto name : map::StateNames(sector)) {
            out += firstState ? "\"" : ",\"";
            firstState = false;
            out += name;
            out += '"';
        }
        out += "]}";
    }
    out += "]}";
}

} // namespace

ordered_json StatesJson(const DiskModel& disk) {
    // Null for a disk that was never begun; an empty object means it was, and no sector has a
    // state set.
    if (!disk.Begun()) return nullptr;
    std::array<std::uint64_t, 16> counts{};
    // One counter per bit of the state word. The shift binds tighter than the "&", so each step
    // adds 0 or 1.
    for (const auto& sector : disk.Sectors())
        for (unsigned bit = 0; bit < counts.size(); ++bit) counts[bit] += sector.States >> bit & 1;
    ordered_json states = ordered_json::object();
    for (unsigned bit = 0; bit < counts.size(); ++bit) {
        if (counts[bit] == 0) continue;
        // A sector with a single bit set is used to ask StateNames for that bit's name, which
        // keeps the names the same as in the sector list. A bit it has no name for adds nothing.
        DiskSector sector;
        sector.States = static_cast<std::uint16_t>(1u << bit);
        for (const auto name : map::StateNames(sector)) states[std::string(name)] = counts[bit];
    }
    return states;
}

ordered_json JsonOf(const std::string& file, const DropResult& result,
                    const convert::ConversionResult* conversion) {
    // Every message in order; a damaged image can raise one per sector, so the list stops
    // at WarningsListed (but for an output not written) and warning_count keeps the whole
    // number.
    ordered_json warnings = ordered_json::array();
    std::uint64_t warningCount = 0;
    for (const auto& warning : result.Warnings) {
        // A warning is listed as often as it occurred until the list is full. One with Times 1500
        // fills all 1000 places; a later output not written with Times 3 is still added once, and
        // warning_count ends at 1503.
        for (std::uint64_t i = 0; i < warning.Times && (warnings.size() < WarningsListed ||
                                                        (warning.OutputNotWritten && i == 0));
             ++i)
            warnings.push_back(warning.Text);
        warningCount += warning.Times;
    }
    const bool failed = result.Outcome == DropOutcome::Failed;
    const bool reasoned =
        result.Outcome == DropOutcome::Stopped || result.Outcome == DropOutcome::Ignored;
    // An ordered_json keeps its keys as inserted, so this is the order on the line. Detail goes
    // under "reason" or "error" according to the outcome, and under neither for a handled file.
    ordered_json json = {
        {"file", file},
        {"outcome", OutcomeWord(result.Outcome)},
        {"status", ExitStatusOf(result)},
        {"format", result.Format.empty() ? ordered_json(nullptr) : ordered_json(result.Format)},
        {"tracks", Number(result.Tracks)},
        {"sides", Number(result.Sides)},
        {"sectors", Number(result.TrackSectors)},
        {"sector_count", Number(result.Sectors)},
        {"states", StatesJson(result.Disk)},
        {"size_by_headers", Number(result.SizeByHeaders)},
        {"size_by_data", Number(result.SizeByData)},
        {"sizes_agree", result.SizesAgree ? ordered_json(*result.SizesAgree) : nullptr},
        {"warnings", warnings},
        {"warning_count", warningCount},
        {"reason", reasoned ? ordered_json(result.Detail) : nullptr},
        {"error", failed ? ordered_json(result.Detail) : nullptr},
        {"written", result.Written},
        {"backup", result.Backup.empty() ? ordered_json(nullptr) : ordered_json(result.Backup)},
        {"map", result.Map.empty() ? ordered_json(nullptr) : ordered_json(result.Map)},
    };
    if (conversion) {
        // Replaces the value set above; the key keeps its place in the object.
        json["status"] = common::WorseExit(ExitStatusOf(result), ConversionStatus(*conversion));
        AddConversionJson(json, *conversion);
    }
    return json;
}

std::string PrintJson(std::ostream& out, const std::string& file, const DropResult& result,
                      bool sectors, std::uint64_t limit,
                      const convert::ConversionResult* conversion, const ordered_json* files) {
    ordered_json json = JsonOf(file, result, conversion);
    if (files) json["files"] = *files;
    // Compact, so the object stays on one line. Bytes that are not valid UTF-8, as a file name may
    // hold, are replaced; the default handler would throw.
    std::string text = json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    if (!sectors) {
        out << text << '\n';
        return {};
    }
    // "tracks" already counts the header's tracks: the list goes under its own name.
    text.pop_back();
    // With the closing brace of the object taken off, "disk" continues it as a last member. Every
    // path from here has to close the track list, the disk and the object.
    text += ",\"disk\":{\"tracks\":[";
    out << text;
    // The first part is already written, so the limit cannot shorten it; it only decides how many
    // tracks follow.
    std::uint64_t size = text.size();
    // What ends the line, a cut note included, fits in this.
    constexpr std::uint64_t Ending = 128;
    const auto& tracks = result.Disk.Tracks();
    std::size_t listed = 0;
    for (; listed < tracks.size(); ++listed) {
        text.clear();
        if (listed > 0) text += ',';
        AppendTrackJson(text, result.Disk, tracks[listed]);
        // Checked before a track is written, so the list ends between tracks and stays valid JSON.
        // With a limit of 1000, 800 bytes written and a track of 90, 800 + 90 + 128 is 1018: the
        // track is left out.
        if (size + text.size() + Ending > limit) break;
        out << text;
        size += text.size();
    }
    if (listed == tracks.size()) {
        out << "]}}\n";
        return {};
    }
    // Goes into the JSON unescaped, so it must hold no quotes or backslashes. Even with two
    // 20-digit numbers the whole tail takes 94 bytes, within Ending.
    const std::string cut = "sector list too large: " + std::to_string(listed) + " of " +
                            std::to_string(tracks.size()) + " tracks listed";
    out << "],\"cut\":\"" << cut << "\"}}\n";
    // The caller gets the text of the cut; an empty string means nothing was left out.
    return cut;
}

void SummaryTable::Print(std::vector<std::string> cells, std::string_view file) {
    // Heading and rows both take their columns from the same two flags here, which keeps them
    // aligned.
    PrintRow(out_, ColumnsShown(converting_, withFiles_), cells, file);
}

void SummaryTable::Heading() {
    std::vector<std::string> titles;
    for (const auto& column : ColumnsShown(converting_, withFiles_))
        titles.emplace_back(column.Title);
    Print(std::move(titles), "file");
}

void SummaryTable::Row(const std::string& file, const DropResult& result, std::string_view first,
                       const convert::ConversionResult* conversion, const ImageFiles* files) {
    ++files_;
    ++outcomes_[SummaryIndex(SummaryWord(result))];
    ++formats_[FormatIndex(result.Format)];
    std::string shape = "-";
    // One known value is enough for a shape: 80 tracks with unknown sides give "80x-".
    if (result.Tracks || result.Sides) shape = Text(result.Tracks) + "x" + Text(result.Sides);
    std::string sizes = "-";
    if (result.SizesAgree) sizes = *result.SizesAgree ? "equal" : "differ";
    std::string note = SummaryNote(file, result);
    std::string lost = "-";
    // Without a conversion result the cell stays "-" and none of the conversion counters moves.
    if (converting_ && conversion) {
        lost = LostCell(*conversion);
        // What the conversion says takes the place of the analysis' own note.
        if (!conversion->Error.empty())
            note = conversion->Error;
        else if (!conversion->Refused.empty())
            note = conversion->Refused;
        else if (!conversion->Shown.empty())
            note = conversion->Shown.front().Line;
        // What counts is whether anything was written, not whether an error is set. Files with
        // losses are a part of the converted ones, not a group beside them.
        if (conversion->Written.empty()) {
            ++notConverted_;
        } else {
            ++converted_;
            if (conversion->SomethingLost()) ++withLosses_;
        }
    }
    // The caller's text leads, so it is the last to suffer when the note is cut to its column.
    if (!first.empty()) note = std::string(first) + (note.empty() ? "" : "; ") + note;
    std::vector<std::string> cells = {std::string(SummaryWord(result)),
                                      result.Format.empty() ? "-" : result.Format,
                                      shape,
                                      Text(result.TrackSectors),
                                      Text(result.SizeByHeaders),
                                      Text(result.SizeByData),
                                      sizes,
                                      common::ShownName(note)};
    if (withFiles_) {
        std::string catalogued = "-", damaged = "-";
        // A dash means no recognised catalogue; a recognised disk without files shows 0.
        if (files && files->Catalogue.Recognised()) {
            const auto totals = files->Totals();
            catalogued_ += totals.Files;
            // Incomplete files count as damaged, here and in the cell, so the totals line agrees
            // with the column.
            damaged_ += totals.Damaged + totals.Incomplete;
            catalogued = std::to_string(totals.Files);
            damaged = std::to_string(totals.Damaged + totals.Incomplete);
        }
        cells.insert(cells.end() - 1, {catalogued, damaged});
    }
    // Has to follow the insertion of the file cells, to match ColumnsShown.
    if (converting_) cells.insert(cells.end() - 1, lost);
    Print(std::move(cells), common::ShownName(file));
}

void SummaryTable::Totals(std::size_t outputsPassedOver) {
    std::string line = std::to_string(files_) + (files_ == 1 ? " file:" : " files:");
    // Words with a zero count are printed too, so the line has the same fields for every run: "2
    // files: ok 1, rebuilt 0, stopped 1, ignored 0, error 0; fdi 2, ...".
    for (std::size_t i = 0; i < SummaryWords.size(); ++i)
        line +=
            (i ? ", " : " ") + std::string(SummaryWords[i]) + " " + std::to_string(outcomes_[i]);
    for (std::size_t i = 0; i < FormatWords.size(); ++i)
        line += (i ? ", " : "; ") + std::string(FormatWords[i]) + " " + std::to_string(formats_[i]);
    if (withFiles_)
        line += "; files " + std::to_string(catalogued_) + ", damaged " + std::to_string(damaged_);
    if (converting_)
        line += "; converted " + std::to_string(converted_) + " (with losses " +
                std::to_string(withLosses_) + "), not converted " + std::to_string(notConverted_);
    if (outputsPassedOver > 0) line += "; outputs passed over " + std::to_string(outputsPassedOver);
    out_ << line << '\n';
}

} // namespace sectorscope::cli
