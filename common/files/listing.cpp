/*
 * Presents a catalogue of files in two forms, as lines of text for the console and as JSON.
 * CatalogueLines and CatalogueJson both take their sums from TotalsOf, and both match the saved
 * list to catalogue.Files by index, so the two lists must have the same order. Sector indexes from
 * the catalogue may point outside the volume, so they pass through ValidSector before a sector is
 * read. Text output sends names through ShownName, while the JSON holds them as the catalogue
 * does. VerdictText and TroubledSectorText word the damage for the text form.
 */
#include "listing.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "common/console.h"
#include "common/shown_name.h"

namespace common::files {

using nlohmann::ordered_json;

namespace {

// Past this many sector references in one JSON listing the rest are left out: a crafted
// directory of many files over one long chain would otherwise make a listing of millions.
constexpr std::size_t SectorsListed = std::size_t{1} << 18;

// The chosen word is turned into a std::string because a string_view cannot be appended with +
// here.
std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A negative User means that there is none, while user 0 is shown. User 3 with type "TXT" gives
// "user 3 TXT"; with neither, a dash fills the cell, as this column is always printed.
std::string TypeCell(const CatalogueFile& file) {
    std::string cell;
    if (file.User >= 0) cell = "user " + std::to_string(file.User);
    if (!file.Type.empty()) cell += (cell.empty() ? "" : " ") + ShownName(file.Type);
    return cell.empty() ? "-" : cell;
}

// Joins the words that apply with commas, as in "deleted,read-only". The result is empty when none
// applies, which CatalogueLines relies on to drop the whole column.
std::string AttributesCell(const CatalogueFile& file) {
    std::string cell;
    const std::array<std::pair<bool, const char*>, 4> words = {{{file.Deleted, "deleted"},
                                                                {file.ReadOnly, "read-only"},
                                                                {file.System, "system"},
                                                                {file.Hidden, "hidden"}}};
    for (const auto& [set, word] : words)
        if (set) cell += (cell.empty() ? "" : ",") + std::string(word);
    return cell;
}

// Must be asked before Volume::Sector is called with an index that came from a catalogue.
bool ValidSector(const Volume& volume, std::uint32_t index) {
    return index < volume.Sectors().size();
}

} // namespace

CatalogueTotals TotalsOf(const Catalogue& catalogue) {
    CatalogueTotals totals;
    for (const CatalogueFile& file : catalogue.Files) {
        if (file.Folder) continue;
        // A deleted entry adds to Deleted alone: its size and its verdict stay out of the other
        // sums, so Damaged and Incomplete never exceed Files.
        if (file.Deleted) {
            ++totals.Deleted;
            continue;
        }
        ++totals.Files;
        totals.Bytes += file.Size;
        if (file.Judgement == Verdict::Damaged) ++totals.Damaged;
        if (file.Judgement == Verdict::Incomplete) ++totals.Incomplete;
    }
    return totals;
}

// Cylinder, head and id as the sector itself gives them, for example "5/1/3".
std::string SectorPlace(const VolumeSector& sector) {
    return std::to_string(sector.C) + "/" + std::to_string(sector.H) + "/" +
           std::to_string(sector.R);
}

std::string TroubledSectorText(const Volume& volume, std::uint32_t index) {
    if (!ValidSector(volume, index)) return "a sector the image lacks";
    const VolumeSector& sector = volume.Sector(index);
    std::string text = SectorPlace(sector);
    // A piece may reach past what a sector without a mark of its own holds.
    const std::string trouble = sector.Trouble ? TroubleText(sector.Trouble) : "short data";
    text += " " + trouble;
    // Line counts from zero and is shown from one. Adding 1ull widens the sum, so the largest
    // index would not wrap to 0.
    if (sector.Line != NoReportLine) text += " (line " + std::to_string(sector.Line + 1ull) + ")";
    return text;
}

// Adds the reasons to the verdict's word: missing bytes first, then up to `shown` troubled
// sectors, then how many more there are. With 5 troubled sectors and `shown` 3 the text ends in
// "and 2 sectors more". A file with no missing bytes and no troubled sectors gets the word alone.
std::string VerdictText(const Volume& volume, const CatalogueFile& file, std::size_t shown) {
    std::string text = VerdictWord(file.Judgement);
    std::vector<std::string> parts;
    if (file.MissingBytes > 0)
        parts.push_back(Plural(file.MissingBytes, "byte", "bytes") + " not in the image");
    // Being the smaller of the two, this keeps the loop inside the list and the subtraction below
    // from wrapping.
    const std::size_t named = std::min(shown, file.Troubled.size());
    for (std::size_t i = 0; i < named; ++i)
        parts.push_back(TroubledSectorText(volume, file.Troubled[i]));
    if (named < file.Troubled.size())
        parts.push_back("and " + Plural(file.Troubled.size() - named, "sector", "sectors") +
                        " more");
    // A colon sets off the first part, semicolons the rest.
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : ": ") + parts[i];
    return text;
}

// Builds the rows first and prints them afterwards, because the column widths and the choice of
// columns depend on every row. The order is heading lines, table, sum, warnings.
std::vector<std::string> CatalogueLines(const Volume& volume, const Catalogue& catalogue,
                                        const std::vector<SavedFile>& saved) {
    if (!catalogue.Recognised()) return {std::string(NoFileSystemLine)};
    std::vector<std::string> lines;
    lines.push_back("File system: " + ShownName(catalogue.System));
    if (!catalogue.Label.empty()) lines.push_back("Label: " + ShownName(catalogue.Label));
    for (const auto& detail : catalogue.Details) lines.push_back(ShownName(detail));

    const bool withSaved = !saved.empty();
    // Name, type, bytes, attributes, details, saved as; the verdict closes the line unpadded.
    constexpr std::size_t Cells = 6;
    const std::array<const char*, Cells> titles = {"Name",       "Type",    "Bytes",
                                                   "Attributes", "Details", "Saved as"};
    std::vector<std::array<std::string, Cells + 1>> rows;
    rows.reserve(catalogue.Files.size());
    // Name, type and bytes are always printed. Attributes and details are switched on by the first
    // row that fills them, and the last column only when a saved list was given.
    std::array<bool, Cells> used = {true, true, true, false, false, withSaved};
    for (std::size_t i = 0; i < catalogue.Files.size(); ++i) {
        const CatalogueFile& file = catalogue.Files[i];
        std::string where;
        // A file beyond the end of the saved list keeps an empty cell. An empty Path means that
        // the file was not written, and the reason is shown instead.
        if (i < saved.size())
            where = saved[i].Path.empty() ? "not written: " + saved[i].NotWritten
                                          : ShownName(saved[i].Path);
        // The cells must keep the order of `titles`, since `used` and `widths` go by the same
        // index; the verdict sits one past them.
        rows.push_back({ShownName(file.Name), TypeCell(file), std::to_string(file.Size),
                        AttributesCell(file), ShownName(file.Details), where,
                        VerdictText(volume, file)});
        used[3] = used[3] || !rows.back()[3].empty();
        used[4] = used[4] || !rows.back()[4].empty();
    }
    // Without files there is no table, not even its titles, but the sum still follows.
    if (!rows.empty()) {
        std::array<std::size_t, Cells> widths{};
        // Starting from the titles keeps a column at least as wide as its heading.
        for (std::size_t c = 0; c < Cells; ++c) widths[c] = Columns(titles[c]);
        for (const auto& row : rows)
            for (std::size_t c = 0; c < Cells; ++c)
                widths[c] = std::max(widths[c], Columns(row[c]));
        const auto line = [&](const auto& cells, std::string_view verdict) {
            std::string text;
            for (std::size_t c = 0; c < Cells; ++c) {
                if (!used[c]) continue;
                const std::string cell = cells[c];
                // The width is the maximum over titles and rows, so this subtraction cannot go
                // below zero. Both sides must be measured with Columns for that to hold.
                const std::string pad(widths[c] - Columns(cell), ' ');
                // Numbers to the right, words to the left.
                text += c == 2 ? pad + cell : cell + pad;
                text += "  ";
            }
            text += verdict;
            return text;
        };
        std::array<std::string, Cells> heads;
        for (std::size_t c = 0; c < Cells; ++c) heads[c] = titles[c];
        lines.push_back(line(heads, "Verdict"));
        for (const auto& row : rows) lines.push_back(line(row, row[Cells]));
    }

    const CatalogueTotals totals = TotalsOf(catalogue);
    // Reads for example "12 files, 1 damaged, 0 incomplete, 34567 bytes; 2048 bytes free". Deleted
    // entries are added only when there are some.
    std::string sum = Plural(totals.Files, "file", "files") + ", " +
                      std::to_string(totals.Damaged) + " damaged, " +
                      std::to_string(totals.Incomplete) + " incomplete, " +
                      Plural(totals.Bytes, "byte", "bytes") + "; " +
                      Plural(catalogue.FreeBytes, "byte", "bytes") + " free";
    if (totals.Deleted > 0)
        sum += "; " + Plural(totals.Deleted, "deleted entry", "deleted entries");
    lines.push_back(std::move(sum));
    for (const auto& warning : catalogue.Warnings)
        lines.push_back("Warning: " + ShownName(warning));
    return lines;
}

ordered_json CatalogueJson(const Volume& volume, const Catalogue& catalogue,
                           const std::vector<SavedFile>& saved) {
    const CatalogueTotals totals = TotalsOf(catalogue);
    ordered_json entries = ordered_json::array();
    // Counts over all files, not for each one: once the limit is reached, a later file with pieces
    // gets an empty list that is marked as not complete.
    std::size_t listed = 0;
    for (std::size_t i = 0; i < catalogue.Files.size(); ++i) {
        const CatalogueFile& file = catalogue.Files[i];
        ordered_json sectors = ordered_json::array();
        bool cut = false;
        // These two describe the piece before. The flag is separate because pieces outside the
        // volume count as the same whatever their index.
        std::uint32_t last = NoSector;
        bool lastMissing = false;
        for (const FilePiece& piece : file.Pieces) {
            const bool missing = !ValidSector(volume, piece.Sector);
            // A sector read in several pieces is named once where they follow each other.
            if (missing ? lastMissing : piece.Sector == last) continue;
            lastMissing = missing;
            // Forgetting the sector at a gap lets it be named again after it: 7, missing, 7 gives
            // 7, null, 7.
            last = missing ? NoSector : piece.Sector;
            if (listed >= SectorsListed) {
                cut = true;
                break;
            }
            ++listed;
            if (missing) {
                sectors.push_back(nullptr);
                continue;
            }
            const VolumeSector& s = volume.Sector(piece.Sector);
            sectors.push_back({s.C, s.H, s.R});
        }
        ordered_json troubled = ordered_json::array();
        for (const std::uint32_t index : file.Troubled) {
            // A troubled index outside the volume has no place to name and is left out here, while
            // TroubledSectorText gives it words.
            if (!ValidSector(volume, index)) continue;
            const VolumeSector& s = volume.Sector(index);
            troubled.push_back(
                {{"c", s.C},
                 {"h", s.H},
                 {"r", s.R},
                 {"trouble", s.Trouble ? TroubleText(s.Trouble) : "short data"},
                 {"line", s.Line == NoReportLine ? ordered_json(nullptr)
                                                 : ordered_json(std::uint64_t{s.Line} + 1)}});
        }
        // Type and user are null when the file has none, so that a reader can tell a missing user
        // from user 0.
        ordered_json entry = {
            {"name", file.Name},
            {"type", file.Type.empty() ? ordered_json(nullptr) : ordered_json(file.Type)},
            {"user", file.User >= 0 ? ordered_json(file.User) : ordered_json(nullptr)},
            {"size", file.Size},
            {"folder", file.Folder},
            {"deleted", file.Deleted},
            {"read_only", file.ReadOnly},
            {"system", file.System},
            {"hidden", file.Hidden},
            {"details", file.Details},
            {"verdict", VerdictWord(file.Judgement)},
            {"missing_bytes", file.MissingBytes},
            {"sectors", std::move(sectors)},
            {"sectors_complete", !cut},
            {"troubled", std::move(troubled)},
        };
        // The key "saved" appears only for files that the saved list covers; it is null for one
        // that was not written, and "not_written" then holds the reason.
        if (i < saved.size()) {
            entry["saved"] =
                saved[i].Path.empty() ? ordered_json(nullptr) : ordered_json(saved[i].Path);
            if (saved[i].Path.empty()) entry["not_written"] = saved[i].NotWritten;
        }
        entries.push_back(std::move(entry));
    }
    // An unrecognised catalogue still gets the full object, with "system" null, unlike the single
    // line of CatalogueLines. The ordered type keeps the keys in the order written here.
    return {
        {"system", catalogue.Recognised() ? ordered_json(catalogue.System) : ordered_json(nullptr)},
        {"label", catalogue.Label},
        {"details", catalogue.Details},
        {"free", catalogue.FreeBytes},
        {"warnings", catalogue.Warnings},
        {"totals",
         {{"files", totals.Files},
          {"damaged", totals.Damaged},
          {"incomplete", totals.Incomplete},
          {"deleted", totals.Deleted},
          {"bytes", totals.Bytes}}},
        {"entries", std::move(entries)},
    };
}

} // namespace common::files
