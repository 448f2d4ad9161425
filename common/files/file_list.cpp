/*
 * Turns one catalogue into a sortable, selectable list and answers a window's questions about it.
 * Show fills the state that the rest reads: order_ maps rows to files, rowOf_ is its inverse, and
 * owners_ gives each sector its holder. The selection is kept as a file index, so sorting moves
 * its row but not the choice. Keys, typing and clicks end in SelectRow, SortBy or a request to
 * save, and both of those scroll through ScrollTo, which keeps the view within the list. Until
 * Show has run, or after ShowNote or Clear, volume_ is null and the queries give empty answers.
 */
#include "file_list.h"

#include <algorithm>

#include "common/report_view_model.h"

namespace common::files {

namespace {

// Owners of sectors that hold no file.
constexpr std::size_t FreeSector = NoFile;
// The two highest values serve as marks in owners_, where every other value is an index into the
// catalogue's files.
constexpr std::size_t DirectorySector = NoFile - 1;

// Warnings named above the list; the rest are counted there and all are in the tip.
constexpr std::size_t WarningsShown = 2;
// Troubled sectors a tip names.
constexpr std::size_t SectorsNamed = 8;

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged, negative chars
// included.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Sort key of the verdict column: the numeric order of Verdict decides, and a deleted entry gets 3
// whatever its judgement.
int VerdictRank(const CatalogueFile& file) {
    if (file.Deleted) return 3;
    return static_cast<int>(file.Judgement);
}

// Names that differ only in letter case count as equal here, so the stable sort in Order leaves
// them in directory order.
bool NameBefore(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// With Height 220, HeaderHeight 20 and RowHeight 16 the room is 200 and 12 rows fit. The test also
// keeps a zero row height from the division and a negative room from becoming a huge unsigned
// count.
std::size_t ListGeometry::Rows() const {
    const int room = Height - HeaderHeight;
    return room > RowHeight && RowHeight > 0 ? static_cast<std::size_t>(room / RowHeight) : 1;
}

// The offset is signed because a row above `top` lies above the view: top 5, row 3, header 20 and
// row height 16 give 20 - 32 = -12.
int ListGeometry::RowY(std::size_t top, std::size_t row) const {
    const auto offset = static_cast<long long>(row) - static_cast<long long>(top);
    return HeaderHeight + static_cast<int>(offset * RowHeight);
}

// Each column owns its left edge but not its right, so a shared edge belongs to one column and a
// column of no width is never hit.
std::optional<ListColumn> ListGeometry::ColumnAt(int x) const {
    for (std::size_t c = 0; c < ListColumns; ++c)
        if (x >= Edges[c] && x < Edges[c + 1]) return static_cast<ListColumn>(c);
    return std::nullopt;
}

// wanted[0] is not used. For width 400, wanted 60, 80 and 100 after the name, and minimum 120, the
// others take 240 and the edges are 0, 160, 220, 300, 400. At width 300 the name stays at 120 and
// the last edge, 360, lies beyond the width.
std::array<int, ListColumns + 1> ColumnEdges(const std::array<int, ListColumns>& wanted, int width,
                                             int minimumName) {
    int others = 0;
    for (std::size_t c = 1; c < ListColumns; ++c) others += std::max(wanted[c], 0);
    std::array<int, ListColumns + 1> edges{};
    edges[1] = std::max(width - others, minimumName);
    for (std::size_t c = 1; c < ListColumns; ++c) edges[c + 1] = edges[c] + std::max(wanted[c], 0);
    return edges;
}

// rows_ stays, as it describes the window and not the disk. typedAt_ may stay too: Type ignores it
// while typed_ is empty.
void FileList::Reset() {
    volume_ = nullptr;
    catalogue_ = {};
    note_.clear();
    order_.clear();
    rowOf_.clear();
    owners_.clear();
    sortColumn_.reset();
    descending_ = false;
    users_ = false;
    selected_ = NoFile;
    top_ = 0;
    typed_.clear();
}

void FileList::Show(const Volume& volume, Catalogue catalogue) {
    Reset();
    volume_ = &volume;
    catalogue_ = std::move(catalogue);
    const auto& files = catalogue_.Files;
    users_ = std::any_of(files.begin(), files.end(), [](const auto& f) { return f.User >= 0; });
    // Who holds each sector: the directory first, then files, folders, and deleted entries
    // last, as their sectors may belong to others by now. The first claim stands.
    const std::size_t sectors = volume.Sectors().size();
    // Without a recognised file system owners_ stays empty, which makes every claim below a no-op.
    owners_.assign(catalogue_.Recognised() ? sectors : 0, FreeSector);
    // A sector number beyond the volume is dropped, so a catalogue pointing outside the image
    // cannot write past owners_.
    const auto claim = [&](std::uint32_t sector, std::size_t owner) {
        if (sector < owners_.size() && owners_[sector] == FreeSector) owners_[sector] = owner;
    };
    for (const std::uint32_t sector : catalogue_.DirectorySectors) claim(sector, DirectorySector);
    // The first pass takes live entries, the second deleted ones. If deleted file 1 and live file
    // 4 both list sector 12, it goes to 4 although 1 comes first in the catalogue.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i].Deleted == (pass == 1))
                for (const FilePiece& piece : files[i].Pieces) claim(piece.Sector, i);
    order_.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) order_[i] = i;
    // Row and file are the same number before any sorting. This also gives rowOf_ the size that
    // Order relies on when it writes by index.
    rowOf_ = order_;
    // Must come after users_ and order_ are set: the titles depend on the first, the cells are
    // read through the second.
    MeasureColumns();
}

void FileList::ShowNote(std::string note) {
    Reset();
    note_ = std::move(note);
}

void FileList::Clear() {
    Reset();
}

std::vector<std::string> FileList::HeadLines() const {
    if (!volume_) return note_.empty() ? std::vector<std::string>{} : std::vector{note_};
    if (!catalogue_.Recognised()) return {"No file system recognised"};
    std::string system = catalogue_.System;
    if (!catalogue_.Label.empty()) system += ", label \"" + catalogue_.Label + "\"";
    std::uint64_t files = 0, damaged = 0, incomplete = 0, deleted = 0, bytes = 0;
    for (const CatalogueFile& file : catalogue_.Files) {
        // Folders enter no total, and deleted entries are only counted: their sizes stay out of
        // the bytes.
        if (file.Folder) continue;
        if (file.Deleted) {
            ++deleted;
            continue;
        }
        ++files;
        bytes += file.Size;
        damaged += file.Judgement == Verdict::Damaged;
        incomplete += file.Judgement == Verdict::Incomplete;
    }
    std::string totals = Plural(files, "file", "files");
    if (damaged) totals += ", " + std::to_string(damaged) + " damaged";
    if (incomplete) totals += ", " + std::to_string(incomplete) + " incomplete";
    if (deleted) totals += ", " + std::to_string(deleted) + " deleted";
    totals += ": " + Plural(bytes, "byte", "bytes") + "; " +
              Plural(catalogue_.FreeBytes, "byte", "bytes") + " free";
    std::vector<std::string> lines{system, totals};
    const auto& warnings = catalogue_.Warnings;
    // Three warnings are all named, since a closing line for a single one would save no room. With
    // four, two are named and the last line reads "and 2 warnings more".
    const std::size_t named = warnings.size() > WarningsShown + 1 ? WarningsShown : warnings.size();
    for (std::size_t i = 0; i < named; ++i) lines.push_back("Warning: " + warnings[i]);
    if (named < warnings.size())
        lines.push_back("and " + Plural(warnings.size() - named, "warning", "warnings") + " more");
    return lines;
}

std::string FileList::HeadTip() const {
    std::string tip;
    for (const auto& warning : catalogue_.Warnings) tip += (tip.empty() ? "" : "\n") + warning;
    return tip;
}

std::string FileList::Title(ListColumn column) const {
    switch (column) {
    case ListColumn::Name:
        return "Name";
    case ListColumn::Type:
        return users_ ? "User" : "Type";
    case ListColumn::Size:
        return "Size";
    case ListColumn::Verdict:
        return "Verdict";
    }
    return {};
}

std::string FileList::VerdictCell(const CatalogueFile& file) const {
    return file.Deleted ? "deleted" : VerdictWord(file.Judgement);
}

std::string FileList::Cell(std::size_t row, ListColumn column) const {
    if (row >= order_.size()) return {};
    const CatalogueFile& file = catalogue_.Files[order_[row]];
    switch (column) {
    case ListColumn::Name:
        return file.Name;
    case ListColumn::Type:
        // A negative User means the entry has none. With a user but an empty Type the cell is just
        // "user 3", without a trailing space.
        if (file.User >= 0)
            return "user " + std::to_string(file.User) + (file.Type.empty() ? "" : " " + file.Type);
        return file.Type;
    case ListColumn::Size:
        return std::to_string(file.Size);
    case ListColumn::Verdict:
        return VerdictCell(file);
    }
    return {};
}

// Length is counted in characters, not pixels, and a tie keeps the earlier text. Sorting does not
// change the result, so Show alone needs to call this.
void FileList::MeasureColumns() {
    for (std::size_t c = 0; c < ListColumns; ++c) {
        const auto column = static_cast<ListColumn>(c);
        widest_[c] = Title(column);
        for (std::size_t row = 0; row < order_.size(); ++row) {
            std::string cell = Cell(row, column);
            if (cell.size() > widest_[c].size()) widest_[c] = std::move(cell);
        }
    }
}

std::string FileList::Tip(std::size_t row) const {
    const std::size_t index = FileOfRow(row);
    if (index == NoFile || !volume_) return {};
    const CatalogueFile& file = catalogue_.Files[index];
    // Counts distinct sectors within the volume, so one shared by several pieces of the file
    // counts once.
    const std::size_t sectors = SectorsOf(index).size();
    std::string tip = file.Name + ": " + Plural(file.Size, "byte", "bytes") + " in " +
                      Plural(sectors, "sector", "sectors");
    if (!file.Details.empty()) tip += "\n" + file.Details;
    if (file.Deleted) tip += "\nA deleted entry: its sectors may hold other files by now.";
    return tip + "\n" + VerdictText(file);
}

// Reads volume_ without a check: callers must have made sure that a volume is shown, as Tip and
// Summary do.
std::string FileList::VerdictText(const CatalogueFile& file) const {
    std::string verdict = VerdictWord(file.Judgement);
    std::vector<std::string> parts;
    if (file.MissingBytes > 0)
        parts.push_back(Plural(file.MissingBytes, "byte", "bytes") + " not in the image");
    const std::size_t named = std::min(SectorsNamed, file.Troubled.size());
    for (std::size_t i = 0; i < named; ++i) {
        const std::uint32_t s = file.Troubled[i];
        // A number outside the volume has no address to print. It still uses up one of the named
        // places, so the count of the rest stays right.
        if (s >= volume_->Sectors().size()) continue;
        const VolumeSector& sector = volume_->Sector(s);
        std::string part = std::to_string(sector.C) + "/" + std::to_string(sector.H) + "/" +
                           std::to_string(sector.R) + " " +
                           (sector.Trouble ? TroubleText(sector.Trouble) : "short data");
        if (sector.Line != NoReportLine)
            part += " (line " + std::to_string(sector.Line + 1ull) + ")";
        parts.push_back(std::move(part));
    }
    // Ten troubled sectors give eight names and "and 2 sectors more".
    if (named < file.Troubled.size())
        parts.push_back("and " + Plural(file.Troubled.size() - named, "sector", "sectors") +
                        " more");
    for (std::size_t i = 0; i < parts.size(); ++i) verdict += (i ? "; " : ": ") + parts[i];
    return verdict;
}

std::string FileList::Summary(std::size_t file) const {
    if (!volume_ || file >= catalogue_.Files.size()) return {};
    const CatalogueFile& entry = catalogue_.Files[file];
    return entry.Name + ": " + (entry.Deleted ? "deleted, " : "") + VerdictText(entry);
}

void FileList::Order() {
    const auto& files = catalogue_.Files;
    // Going back to directory order first makes ties independent of earlier sorts; without a sort
    // column this is already the final order.
    std::sort(order_.begin(), order_.end());
    if (sortColumn_) {
        const ListColumn column = *sortColumn_;
        const auto before = [&](std::size_t a, std::size_t b) {
            const CatalogueFile& x = files[a];
            const CatalogueFile& y = files[b];
            switch (column) {
            case ListColumn::Name:
                return NameBefore(x.Name, y.Name);
            case ListColumn::Type:
                if (x.User != y.User) return x.User < y.User;
                return NameBefore(x.Type, y.Type);
            case ListColumn::Size:
                return x.Size < y.Size;
            case ListColumn::Verdict:
                return VerdictRank(x) < VerdictRank(y);
            }
            return false;
        };
        // Equal keys keep the directory's order, whichever way the rest goes.
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            // Swapping the arguments, rather than reversing the sorted rows, is what leaves equal
            // keys in place when descending.
            return descending_ ? before(b, a) : before(a, b);
        });
    }
    // Rebuilds the inverse after every change of order_: order_ {2, 0, 1} gives rowOf_ {1, 2, 0}.
    for (std::size_t row = 0; row < order_.size(); ++row) rowOf_[order_[row]] = row;
}

void FileList::SortBy(ListColumn column) {
    // Has to run before sortColumn_ is replaced, as it compares with the old column: a new column
    // starts ascending, the same one flips.
    descending_ = sortColumn_ == column && !descending_;
    sortColumn_ = column;
    Order();
    // The selected file has probably changed rows, so the view goes after it.
    if (selected_ != NoFile) ScrollTo(FirstInSight(top_, rows_, RowOfFile(selected_)));
}

void FileList::SetRowsInSight(std::size_t rows) {
    rows_ = std::max<std::size_t>(rows, 1);
    // A taller window lowers the furthest top allowed: with 50 rows, going from 10 in sight to 20
    // pulls a top of 40 back to 30.
    ScrollTo(top_);
}

bool FileList::ScrollTo(std::size_t top) {
    const std::size_t count = order_.size();
    // The comparison guards the unsigned subtraction, which would wrap when the list is shorter
    // than the view.
    top = std::min(top, count > rows_ ? count - rows_ : 0);
    if (top == top_) return false;
    top_ = top;
    return true;
}

std::pair<std::size_t, std::size_t> FileList::RowsToDraw(const ListGeometry& geometry) const {
    const int room = std::max(geometry.Height - geometry.HeaderHeight, 0);
    const int rowHeight = std::max(geometry.RowHeight, 1);
    // Rounds up, unlike ListGeometry::Rows: a room of 200 with rows of 16 draws 13, the last one
    // partly.
    const std::size_t shown = static_cast<std::size_t>((room + rowHeight - 1) / rowHeight);
    const std::size_t first = std::min(top_, order_.size());
    return {first, std::min(order_.size(), first + shown)};
}

// A row past the end maps to NoFile and so clears the selection. A valid row is scrolled into
// sight even if it was selected already; the result tells only of the selection.
bool FileList::SelectRow(std::size_t row) {
    const std::size_t file = FileOfRow(row);
    if (file != NoFile) ScrollTo(FirstInSight(top_, rows_, row));
    if (file == selected_) return false;
    selected_ = file;
    return true;
}

ListAction FileList::Key(ListKey key) {
    const std::size_t count = order_.size();
    if (count == 0) return ListAction::None;
    if (key == ListKey::Enter) return Saveable(selected_) ? ListAction::Save : ListAction::None;
    const std::size_t row = SelectedRow();
    const std::size_t last = count - 1;
    // A page is one row less than the view, so one row stays in sight as a guide, but a page
    // always moves by at least one.
    const std::size_t step = rows_ > 1 ? rows_ - 1 : 1;
    std::size_t to = 0;
    // With nothing selected there is no row to move from: End picks the last row, any other key
    // the first.
    if (row == NoRow) {
        to = key == ListKey::End ? last : 0;
    } else {
        switch (key) {
        case ListKey::Up:
            to = row > 0 ? row - 1 : 0;
            break;
        case ListKey::Down:
            to = std::min(row + 1, last);
            break;
        case ListKey::PageUp:
            to = row > step ? row - step : 0;
            break;
        case ListKey::PageDown:
            to = std::min(row + step, last);
            break;
        case ListKey::Home:
            to = 0;
            break;
        case ListKey::End:
        case ListKey::Enter:
            to = last;
            break;
        }
    }
    // The selection may stay while the view moves, as with Home on a selected first row that was
    // scrolled out of sight; the window then gets Scrolled.
    const std::size_t topBefore = top_;
    if (SelectRow(to)) return ListAction::Selected;
    return top_ != topBefore ? ListAction::Scrolled : ListAction::None;
}

// `start` must be in lower case already, since only the name is folded, and `row` must be a valid
// row.
bool FileList::Matches(std::size_t row, const std::string& start) const {
    const std::string& name = catalogue_.Files[order_[row]].Name;
    if (name.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (Lower(name[i]) != start[i]) return false;
    return true;
}

ListAction FileList::Type(char32_t character, std::uint64_t milliseconds) {
    // Names are ASCII with "?" in place of anything else.
    if (character < 0x20 || character > 0x7E || order_.empty()) return ListAction::None;
    // The unsigned difference also covers a clock that went back: it wraps to a huge value and
    // starts a new name. Each accepted character renews the time, matching or not.
    if (typed_.empty() || milliseconds - typedAt_ > TypeAheadMilliseconds) typed_.clear();
    typedAt_ = milliseconds;
    typed_ += Lower(static_cast<char>(character));
    // One letter typed over and over steps through the names it starts; more letters look
    // from the selected row on, so that it stays while its name still fits.
    const bool oneLetter = typed_.find_first_not_of(typed_[0]) == std::string::npos;
    const std::string start = oneLetter ? typed_.substr(0, 1) : typed_;
    const std::size_t count = order_.size();
    const std::size_t row = SelectedRow();
    // May equal the row count when the last row is selected; the modulo below wraps it to the
    // first.
    const std::size_t from = row == NoRow ? 0 : (oneLetter ? row + 1 : row);
    // Tries each row once, wrapping at the end. For a single letter the selected row comes last,
    // so it stays selected if no other name fits.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t candidate = (from + i) % count;
        if (!Matches(candidate, start)) continue;
        return SelectRow(candidate) ? ListAction::Selected : ListAction::None;
    }
    return ListAction::None;
}

std::size_t FileList::FileAt(const ListGeometry& geometry, int x, int y) const {
    // Points above the rows must go before the division, which rounds towards zero and would count
    // a few pixels of the titles as the first row.
    if (y < geometry.HeaderHeight || x < 0 || x >= geometry.Width || y >= geometry.Height)
        return NoFile;
    const std::size_t row = top_ + static_cast<std::size_t>((y - geometry.HeaderHeight) /
                                                            std::max(geometry.RowHeight, 1));
    return FileOfRow(row);
}

ListAction FileList::Click(const ListGeometry& geometry, int x, int y, bool twice) {
    if (y >= 0 && y < geometry.HeaderHeight) {
        const auto column = geometry.ColumnAt(x);
        if (!column || order_.empty()) return ListAction::None;
        SortBy(*column);
        return ListAction::Sorted;
    }
    const std::size_t file = FileAt(geometry, x, y);
    // A click on the blank space below the last row keeps the selection.
    if (file == NoFile) return ListAction::None;
    // Selects before asking to save, because Save refers to the selected file.
    const bool changed = SelectFile(file);
    if (twice && Saveable(file)) return ListAction::Save;
    return changed ? ListAction::Selected : ListAction::None;
}

// NoFile fails the range check, so an empty selection is not saveable; deleted entries are.
bool FileList::Saveable(std::size_t file) const {
    return volume_ && file < catalogue_.Files.size() && !catalogue_.Files[file].Folder;
}

SectorRole FileList::RoleOf(std::uint32_t sector) const {
    // Must come before the range check: owners_ is empty without a file system, and every sector
    // would be reported as free.
    if (!volume_ || !catalogue_.Recognised()) return {};
    if (sector >= owners_.size()) return {SectorUse::Free, NoFile};
    const std::size_t owner = owners_[sector];
    if (owner == FreeSector) return {SectorUse::Free, NoFile};
    if (owner == DirectorySector) return {SectorUse::Directory, NoFile};
    return {SectorUse::File, owner};
}

std::string FileList::RoleText(std::uint32_t sector) const {
    if (!volume_ || sector >= volume_->Sectors().size()) return {};
    const VolumeSector& s = volume_->Sector(sector);
    std::string text = "Sector " + std::to_string(s.C) + "/" + std::to_string(s.H) + "/" +
                       std::to_string(s.R) + ": ";
    const SectorRole role = RoleOf(sector);
    switch (role.Use) {
    case SectorUse::NoFileSystem:
        return text + "no file system";
    case SectorUse::Directory:
        return text + "directory";
    case SectorUse::Free:
        return text + "free";
    case SectorUse::File:
        // The index needs no check, as Show fills owners_ from this same catalogue. A deleted
        // entry is named here too if no live one claimed the sector.
        return text + catalogue_.Files[role.File].Name;
    }
    return text;
}

std::vector<std::uint32_t> FileList::SectorsOf(std::size_t file) const {
    std::vector<std::uint32_t> sectors;
    if (!volume_ || file >= catalogue_.Files.size()) return sectors;
    const std::size_t count = volume_->Sectors().size();
    // One flag per sector drops repeats while keeping the order of first use: pieces in sectors 5,
    // 7, 5, 9 give 5, 7, 9.
    std::vector<bool> seen(count, false);
    for (const FilePiece& piece : catalogue_.Files[file].Pieces) {
        if (piece.Sector >= count || seen[piece.Sector]) continue;
        seen[piece.Sector] = true;
        sectors.push_back(piece.Sector);
    }
    return sectors;
}

std::uint32_t FileList::LeadSector(std::size_t file) const {
    if (!volume_ || file >= catalogue_.Files.size()) return NoSector;
    const std::size_t count = volume_->Sectors().size();
    const CatalogueFile& f = catalogue_.Files[file];
    for (const std::uint32_t sector : f.Troubled)
        if (sector < count) return sector;
    for (const FilePiece& piece : f.Pieces)
        if (piece.Sector < count) return piece.Sector;
    return NoSector;
}

} // namespace common::files
