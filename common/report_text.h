// Report lines are byte strings: text copied from an image passes through
// unchanged into logs and console output.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Upper-case hex, zero-padded to `digits`, never cut; a negative value is
// written as its two's complement of `width` bits (32 or 64).
std::string Hex(std::int64_t value, int digits, int width = 32);

// A number within a line, as Hex writes it.
struct HexField {
    std::int64_t Value;
    int Digits;
    int Width = 32;
};

// The pieces JoinLine takes: texts and numbers. WritePiece writes PieceLength
// characters and returns their end.
inline std::size_t PieceLength(std::string_view text) {
    return text.size();
}
inline char* WritePiece(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
inline std::uint64_t HexBits(const HexField& field) {
    return field.Value < 0 && field.Width == 32 ? static_cast<std::uint32_t>(field.Value)
                                                : static_cast<std::uint64_t>(field.Value);
}
inline std::size_t PieceLength(const HexField& field) {
    const auto significant = static_cast<int>((std::bit_width(HexBits(field) | 1) + 3) / 4);
    return static_cast<std::size_t>(significant > field.Digits ? significant : field.Digits);
}
inline char* WritePiece(char* out, const HexField& field) {
    std::uint64_t bits = HexBits(field);
    char* const end = out + PieceLength(field);
    // Past the value's own digits the bits are zeros: the padding.
    for (char* digit = end; digit != out; bits >>= 4) *--digit = "0123456789ABCDEF"[bits & 15];
    return end;
}

// A line made by JoinLine. Its characters are held in place when they are as
// few as a report line's, so that making one allocates nothing: the lines of
// sectors and tracks come by the thousand.
class LineText {
  public:
    static constexpr std::size_t HeldLength = 112;

    // `length` characters, to be written through Data().
    explicit LineText(std::size_t length) : length_(length) {
        if (length > HeldLength) long_ = std::make_unique_for_overwrite<char[]>(length);
    }
    char* Data() { return long_ ? long_.get() : held_; }
    std::string_view View() const { return {long_ ? long_.get() : held_, length_}; }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    friend bool operator==(const LineText& line, std::string_view text) {
        return line.View() == text;
    }
    friend std::ostream& operator<<(std::ostream& out, const LineText& line) {
        return out << line.View();
    }

  private:
    std::size_t length_;
    std::unique_ptr<char[]> long_;
    char held_[HeldLength];
};

// A report line made of its pieces in place: a temporary string per piece
// would cost more than the rest of an analysis.
template <class... Pieces> LineText JoinLine(const Pieces&... pieces) {
    LineText line((PieceLength(pieces) + ...));
    char* end = line.Data();
    ((end = WritePiece(end, pieces)), ...);
    return line;
}

// Hands `take` each piece of `text` between CR LF pairs, as a report splits what is added
// to it: an empty text is one empty piece, a trailing CR LF leaves an empty piece after it.
template <class Take> void ForEachCrLfPiece(std::string_view text, Take&& take) {
    const char* start = text.data();
    const char* const end = start + text.size();
    for (const char* at = start; at < end;) {
        const auto* cr = static_cast<const char*>(std::memchr(at, '\r', end - at));
        if (!cr) break;
        at = cr + 1;
        if (at < end && *at == '\n') {
            take(std::string_view(start, static_cast<std::size_t>(cr - start)));
            start = ++at;
        }
    }
    take(std::string_view(start, static_cast<std::size_t>(end - start)));
}

// The pieces ForEachCrLfPiece gives, as strings.
std::vector<std::string> SplitCrLf(std::string_view text);
// Lines ending at CR, LF or CR LF, as a saved report is read back; no empty piece after a final
// break.
std::vector<std::string> SplitLines(std::string_view text);

// A saved report read back: its bytes as one text, cut into lines as SplitLines cuts.
// Where a line lies is found by walking the text from a mark kept every LinesPerMark
// lines, or from the line found last: an entry per line would cost a log of bare CRs
// sixteen times its size, and the rebuilds read line after line, which costs one step.
class LogText {
  public:
    static constexpr std::size_t LinesPerMark = 256;

    LogText() = default;
    explicit LogText(std::string text);

    std::size_t Count() const { return count_; }
    // Valid while the LogText lives.
    std::string_view Line(std::size_t index) const;
    // The memory it holds besides the text.
    std::size_t IndexFootprint() const { return marks_.capacity() * sizeof(marks_[0]); }

  private:
    // Where the line starting at `start` ends: its CR or LF, or the end of the text.
    std::size_t LineEnd(std::size_t start) const;
    // Where the line after the one ending at `end` starts.
    std::size_t NextStart(std::size_t end) const;

    std::string text_;
    std::size_t count_ = 0;
    // Start of line k * LinesPerMark.
    std::vector<std::size_t> marks_;
    // The line found last: a cache, so it changes in a const read.
    mutable std::size_t lastIndex_ = 0;
    mutable std::size_t lastStart_ = 0;
    mutable std::size_t lastEnd_ = 0;
};

// The lines of a report as a window or console holds them: the bytes of all
// lines back to back in blocks, and one entry per line saying where it ends,
// so a report of millions of lines costs little more than its bytes.
class ReportBuffer {
  public:
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const ReportBuffer* buffer, std::size_t index) : buffer_(buffer), index_(index) {}
        std::string_view operator*() const { return buffer_->Line(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const ReportBuffer* buffer_ = nullptr;
        std::size_t index_ = 0;
    };

    ReportBuffer() = default;
    ReportBuffer(ReportBuffer&&) noexcept = default;
    ReportBuffer& operator=(ReportBuffer&&) noexcept = default;

    void Clear();
    // One line per piece of the text between CR LF pairs.
    void Add(std::string_view text);
    std::size_t Count() const { return count_; }
    std::string_view Line(std::size_t index) const;
    // Drops the last `count` lines (all of them when there are fewer).
    void RemoveLast(std::size_t count);
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }
    // Characters of the whole text as a view joins it with line breaks.
    std::int64_t TextLength() const;
    // The memory the buffer holds.
    std::size_t Footprint() const;

  private:
    void AddLine(std::string_view line);
    std::uint64_t Entry(std::size_t index) const;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::size_t> blockSizes_;
    std::size_t used_ = 0; // in the last block
    // Per line: its block (high 32 bits) and where it ends there, in pages of entries.
    std::vector<std::unique_ptr<std::uint64_t[]>> entries_;
    std::size_t count_ = 0;
    std::uint64_t lineBytes_ = 0;
};

// An empty line, "Log saved to file: " and the log's name, as one text: added
// before the save (the log holds these lines) and taken back as one when the
// save fails, so that nothing claims a log that is not there. `window` has
// AddLine(text) and TakeBackLines(count); `save` throws when the log is not saved.
template <class Window, class Save>
void AnnounceAndSaveLog(Window& window, const std::string& logName, Save&& save) {
    const std::string announcement = "\r\nLog saved to file: \r\n" + logName;
    window.AddLine(announcement);
    try {
        save();
    } catch (...) {
        window.TakeBackLines(SplitCrLf(announcement).size());
        throw;
    }
}

// Writes lines joined and ended by CR LF, through a temporary file.
void SaveLines(const std::string& fileName, const ReportBuffer& lines,
               const std::vector<std::string>& protect = {});
void SaveLines(const std::string& fileName, const std::vector<std::string>& lines,
               const std::vector<std::string>& protect = {});
std::vector<std::string> LoadLines(const std::string& fileName);
// A saved report to rebuild from: a name that is a symbolic link is refused (FileError).
LogText LoadLog(const std::string& fileName);

// A log about to be saved may take the place of one that was made from another file: each
// program looks at the first line of what is there, and keeps it as a backup when it is not
// its own file's.
// The first line of the regular file `name`, without its line end (of its first 4 KB);
// none for a missing file, a link (never read through) or a file that cannot be read.
std::optional<std::string> FirstLineOf(const std::string& name);
// A copy of the regular file `target` kept as BackupName(target), replacing an older one,
// before `target` is replaced; the backup's name. Never one of `protect`. Throws FileError.
std::string KeepCopyAsBackup(const std::string& target, const std::vector<std::string>& protect);

} // namespace common
