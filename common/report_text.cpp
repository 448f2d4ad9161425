#include "report_text.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "file_layer.h"
#include "file_system.h"

namespace common {

std::string Hex(std::int64_t value, int digits, int width) {
    return JoinLine(HexField{value, digits, width});
}

std::vector<std::string> SplitCrLf(std::string_view text) {
    std::vector<std::string> pieces;
    ForEachCrLfPiece(text, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

namespace {

// Hands `take` each line's first and past-last character: lines end at CR, LF
// or CR LF, and a final break leaves no empty line after it.
template <class Take> void ForEachLine(std::string_view text, Take&& take) {
    const char* const end = text.data() + text.size();
    // The next CR and the next LF from where the search stands, or the end.
    const auto next = [end](const char* from, char c) {
        const void* found = from < end ? std::memchr(from, c, end - from) : nullptr;
        return found ? static_cast<const char*>(found) : end;
    };
    const char* start = text.data();
    const char* cr = next(start, '\r');
    const char* lf = next(start, '\n');
    while (cr != end || lf != end) {
        const char* const stop = std::min(cr, lf);
        take(start, stop);
        const bool crLf = stop == cr && lf != end && lf == stop + 1;
        start = stop + (crLf ? 2 : 1);
        if (cr < start) cr = next(start, '\r');
        if (lf < start) lf = next(start, '\n');
    }
    if (start != end) take(start, end);
}

std::string ReadText(const std::string& fileName, Links links = Links::Follow) {
    InFile in(fileName, links);
    std::string text(static_cast<std::size_t>(in.Size()), '\0');
    text.resize(in.Read(text.data(), text.size()));
    return text;
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text,
                [&lines](const char* start, const char* stop) { lines.emplace_back(start, stop); });
    return lines;
}

LogText::LogText(std::string text) : text_(std::move(text)) {
    for (std::size_t start = 0; start < text_.size(); start = NextStart(LineEnd(start))) {
        if (count_ % LinesPerMark == 0) marks_.push_back(start);
        ++count_;
    }
    marks_.shrink_to_fit();
    if (count_) lastEnd_ = LineEnd(0);
}

std::size_t LogText::LineEnd(std::size_t start) const {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    while (start < size && data[start] != '\r' && data[start] != '\n') ++start;
    return start;
}

std::size_t LogText::NextStart(std::size_t end) const {
    if (end >= text_.size()) return text_.size();
    return end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
}

std::string_view LogText::Line(std::size_t index) const {
    if (index != lastIndex_) {
        std::size_t at = index - index % LinesPerMark;
        std::size_t start = marks_[index / LinesPerMark];
        if (index > lastIndex_ && lastIndex_ >= at) {
            at = lastIndex_;
            start = lastStart_;
        }
        for (; at < index; ++at) start = NextStart(LineEnd(start));
        lastIndex_ = index;
        lastStart_ = start;
        lastEnd_ = LineEnd(start);
    }
    return {text_.data() + lastStart_, lastEnd_ - lastStart_};
}

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 16;
constexpr std::size_t EntriesPerPage = std::size_t{1} << 13;

// Writes each line and CR LF, gathered into blocks: one write call per line
// would cost more than the copy.
template <class Lines>
void SaveRange(const std::string& fileName, const Lines& lines,
               const std::vector<std::string>& protect) {
    SafeOutFile out(fileName, protect);
    const auto block = std::make_unique_for_overwrite<char[]>(BlockSize);
    std::size_t used = 0;
    for (std::string_view line : lines) {
        if (line.size() + 2 > BlockSize - used) {
            out.Write(block.get(), used);
            used = 0;
            if (line.size() + 2 > BlockSize) {
                out.Write(line);
                line = {};
            }
        }
        std::copy(line.begin(), line.end(), block.get() + used);
        used += line.size();
        block[used++] = '\r';
        block[used++] = '\n';
    }
    out.Write(block.get(), used);
    out.Commit();
}

} // namespace

void ReportBuffer::Clear() {
    *this = ReportBuffer();
}

void ReportBuffer::Add(std::string_view text) {
    ForEachCrLfPiece(text, [this](std::string_view line) { AddLine(line); });
}

// A line never spans two blocks; one longer than a block gets a block of its own.
void ReportBuffer::AddLine(std::string_view line) {
    if (line.size() > 0xFFFFFFFF) throw std::length_error("report line too long");
    if (blocks_.empty() || blockSizes_.back() - used_ < line.size()) {
        const std::size_t size = std::max(BlockSize, line.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        blockSizes_.push_back(size);
        used_ = 0;
    }
    std::copy(line.begin(), line.end(), blocks_.back().get() + used_);
    used_ += line.size();
    if (count_ % EntriesPerPage == 0)
        entries_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(EntriesPerPage));
    entries_.back()[count_ % EntriesPerPage] =
        static_cast<std::uint64_t>(blocks_.size() - 1) << 32 | used_;
    ++count_;
    lineBytes_ += line.size();
}

std::uint64_t ReportBuffer::Entry(std::size_t index) const {
    return entries_[index / EntriesPerPage][index % EntriesPerPage];
}

std::string_view ReportBuffer::Line(std::size_t index) const {
    const std::uint64_t entry = Entry(index);
    const std::size_t block = entry >> 32;
    const std::size_t end = entry & 0xFFFFFFFF;
    std::size_t start = 0;
    if (index > 0) {
        const std::uint64_t before = Entry(index - 1);
        if (before >> 32 == block) start = before & 0xFFFFFFFF;
    }
    return {blocks_[block].get() + start, end - start};
}

// The blocks after the new last line's are let go; its own is filled again from its end.
void ReportBuffer::RemoveLast(std::size_t count) {
    count = std::min(count, count_);
    for (std::size_t i = count_ - count; i < count_; ++i) lineBytes_ -= Line(i).size();
    count_ -= count;
    if (count_ == 0) {
        Clear();
        return;
    }
    entries_.resize((count_ + EntriesPerPage - 1) / EntriesPerPage);
    const std::uint64_t last = Entry(count_ - 1);
    blocks_.resize((last >> 32) + 1);
    blockSizes_.resize(blocks_.size());
    used_ = last & 0xFFFFFFFF;
}

std::int64_t ReportBuffer::TextLength() const {
    return count_ ? static_cast<std::int64_t>(lineBytes_ + count_ - 1) : 0;
}

std::size_t ReportBuffer::Footprint() const {
    std::size_t bytes = sizeof(*this);
    for (const std::size_t size : blockSizes_) bytes += size;
    bytes += entries_.size() * EntriesPerPage * sizeof(std::uint64_t);
    bytes += blocks_.capacity() * (sizeof(blocks_[0]) + sizeof(blockSizes_[0]));
    bytes += entries_.capacity() * sizeof(entries_[0]);
    return bytes;
}

void SaveLines(const std::string& fileName, const ReportBuffer& lines,
               const std::vector<std::string>& protect) {
    SaveRange(fileName, lines, protect);
}

void SaveLines(const std::string& fileName, const std::vector<std::string>& lines,
               const std::vector<std::string>& protect) {
    SaveRange(fileName, lines, protect);
}

std::vector<std::string> LoadLines(const std::string& fileName) {
    return SplitLines(ReadText(fileName));
}

LogText LoadLog(const std::string& fileName) {
    return LogText(ReadText(fileName, Links::Refuse));
}

std::optional<std::string> FirstLineOf(const std::string& name) {
    if (Files().IsLink(name) || Files().Kind(name) != EntryKind::File) return std::nullopt;
    try {
        const DroppedFile dropped = OpenDropped(name, 0, "a log");
        if (!dropped.File) return std::nullopt;
        std::string head(4096, '\0');
        head.resize(dropped.File->Read(head.data(), head.size()));
        return head.substr(0, head.find_first_of("\r\n"));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::string KeepCopyAsBackup(const std::string& target, const std::vector<std::string>& protect) {
    const std::string backup = BackupName(target);
    DroppedFile previous = OpenDropped(target, 0, "a log");
    if (!previous.File)
        throw FileError(target, "cannot keep as a backup: " + previous.IgnoreReason);
    SafeOutFile out(backup, protect);
    std::vector<std::uint8_t> chunk(1 << 16);
    while (const std::size_t got = previous.File->Read(chunk.data(), chunk.size()))
        out.Write(chunk.data(), got);
    out.Commit();
    return backup;
}

} // namespace common
