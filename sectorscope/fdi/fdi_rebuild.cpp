// An FDI image rebuilt from a saved report and the data file beside it: the
// log is read back first, then the headers and the data are put, each walking
// the log's track lines again rather than holding them.
#include <algorithm>
#include <cstring>
#include <optional>

#include "common/file_layer.h"
#include "fdi_analysis.h"
#include "fdi_format.h"
#include "fdi_lines.h"
#include "fdi_model.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::fdi {

namespace {

// The log lacks a line the rebuild needs, or holds one it cannot write: the
// line at `lineIndex`, where `expected` was wanted.
void StopBrokenLog(DropContext& context, std::int32_t lineIndex, std::string expected) {
    StopAtLogLine(context, {SomethingWrongLine, ContactLine(), StoppedLine}, lineIndex,
                  std::move(expected));
}

template <typename T> T HexField(std::string_view line, std::string_view label, std::size_t width) {
    return static_cast<T>(HexToInt(TextAfter(line, label, width)));
}

struct HeaderField {
    std::string_view label;
    std::uint16_t FDIHeader::*value;
};

constexpr HeaderField HeaderFields[] = {
    {CylindersLabel, &FDIHeader::Cylinders},         {HeadsLabel, &FDIHeader::Heads},
    {CommentOffsetLabel, &FDIHeader::CommentOffset}, {DataOffsetLabel, &FDIHeader::DataOffset},
    {ExtraInfoLabel, &FDIHeader::ExtraInfoLength},
};

// Everything the image is made of, as the log gives it, but the track and sector
// headers: those are read from the log again each time they are needed, so that a log of
// millions of tracks costs no memory for them.
struct FdiLog {
    FDIHeader Header;
    // Cut to the room before the data area.
    std::string Comment;
    // The line "Track Header analyze:": the walks over the tracks start after it.
    std::int32_t TracksLine = 0;
    // Track and sector headers together.
    std::int64_t HeaderCount = 0;
    std::int64_t DataSize = 0;
    // The headers and the comment: at least up to the data offset, further
    // when a damaged log makes them run past it.
    std::int64_t FrontSize = 0;

    std::int64_t DataEnd() const { return Header.DataOffset + DataSize; }
    // Headers or a comment that reach past the data run on after it.
    std::int64_t ImageSize() const { return std::max(FrontSize, DataEnd()); }
    std::int64_t HeadersStart() const { return FixedHeaderSize + Header.ExtraInfoLength; }
};

// A comment offset equal to the data offset leaves no room for the comment's zero byte.
bool CommentZero(const FDIHeader& header) {
    return header.CommentOffset != header.DataOffset;
}

std::int64_t FrontSize(const FdiLog& log) {
    const FDIHeader& header = log.Header;
    const std::int64_t tracksEnd = log.HeadersStart() + log.HeaderCount * TrackHeaderSize;
    const std::int64_t commentEnd = header.CommentOffset +
                                    static_cast<std::int64_t>(log.Comment.size()) +
                                    (CommentZero(header) ? 1 : 0);
    return std::max({std::int64_t{header.DataOffset}, tracksEnd, commentEnd});
}

// Header values and the comment, read by position; false when no track
// headers follow the comment.
bool ReadHeaderLines(DropContext& context, FdiLog& log) {
    WindowOps& window = context.Window;
    FDIHeader& header = log.Header;
    context.LogLineIndex = 4;
    header.WriteProtect = context.CurrentLogLine() == ProtectOnLine ? 1 : 0;
    window.AddLine(ProtectLine(header.WriteProtect != 0));
    for (const auto& field : HeaderFields) {
        ++context.LogLineIndex;
        header.*field.value =
            HexField<std::uint16_t>(context.CurrentLogLine(), field.label, std::string_view::npos);
        window.AddLine(std::string(field.label) + Hex4(header.*field.value));
    }

    context.LogLineIndex = 10;
    std::string& comment = log.Comment;
    const std::int64_t commentRoom = std::int64_t{header.DataOffset} - header.CommentOffset - 1;
    // Only what fits is kept: a log of comment lines would be held twice over.
    const auto room = static_cast<std::size_t>(std::max<std::int64_t>(commentRoom, 0));
    const auto append = [&comment, room](std::string_view text) {
        comment += text.substr(0, room - std::min(room, comment.size()));
    };
    append(TextAfter(context.CurrentLogLine(), CommentLabel));
    // The report split the comment at its CR LF pairs and closed it with an
    // empty line of its own, which is no part of it.
    bool tracksFound = false;
    bool closingLine = false;
    while (static_cast<std::size_t>(++context.LogLineIndex) < context.LogLines.Count()) {
        const std::string_view line = context.CurrentLogLine();
        if (line == TrackHeadersLine) {
            tracksFound = true;
            break;
        }
        if (closingLine) append("\r\n");
        closingLine = line.empty();
        if (!closingLine) {
            append("\r\n");
            append(line);
        }
    }
    window.AddLine(std::string(CommentLabel) + comment);
    window.AddLine("");
    return tracksFound;
}

// One sector line; none when its length has no size code.
std::optional<TFDISector> ReadSectorLine(std::string_view line, std::int32_t& length) {
    TFDISector sector;
    sector.C = HexField<std::uint8_t>(line, CylinderLabel, 2);
    sector.H = HexField<std::uint8_t>(line, HeadLabel, 2);
    sector.R = HexField<std::uint8_t>(line, SecNumLabel, 2);
    length = HexField<std::int32_t>(line, SecLenLabel, 4);
    sector.Flags = static_cast<std::uint8_t>(BinToInt(TextAfter(line, FlagsLabel, 8)));
    sector.SecOffset = HexField<std::uint16_t>(line, SecOffsetLabel, 4);
    // No size code exists below 128 bytes: nothing sound can be written.
    const auto code = SizeCode(length);
    if (!code) return std::nullopt;
    sector.N = *code;
    return sector;
}

// Walks the track and sector lines after "Track Header analyze:" as the analysis wrote
// them, handing each to `visit` as it is read: Track(cylinder, head, track) before a
// track's sectors, Sector(sector, length) for each, TrackEnd() after them. False when a
// sector line cannot be written (the walk ends there).
template <class Visit>
bool WalkTracks(DropContext& context, const FdiLog& log, Visit& visit,
                ShiftedLine* shifted = nullptr) {
    const std::uint32_t cylinders = log.Header.Cylinders;
    const std::uint32_t heads = log.Header.Heads;
    context.LogLineIndex = log.TracksLine;
    // Only lines the log has: a log that ends early is the walk's own error to tell.
    const auto check = [&](std::int32_t index, auto holds, std::string_view expected) {
        if (!shifted || index < 0 || static_cast<std::size_t>(index) >= context.LogLines.Count())
            return;
        if (!holds(context.LogLine(index))) shifted->Note(index, std::string(expected));
    };
    const auto empty = [](std::string_view line) { return line.empty(); };
    const std::string trackExpected = "a track line with \"" + std::string(TrkOffsetLabel) + "\"";
    const std::string sectorsExpected = "\"" + std::string(SectorsLine) + "\"";
    for (std::uint32_t cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (std::uint32_t head = 0; head < heads; ++head) {
            if (shifted) *shifted = {};
            // The empty line that closed the track before.
            if (context.LogLineIndex > log.TracksLine)
                check(context.LogLineIndex, empty, "an empty line");
            ++context.LogLineIndex;
            const std::string_view trackLine = context.CurrentLogLine();
            check(
                context.LogLineIndex,
                [](std::string_view line) { return line.find(TrkOffsetLabel) != line.npos; },
                trackExpected);
            TFDITrack track;
            track.TrkOffset = HexField<std::uint32_t>(trackLine, TrkOffsetLabel, 8);
            track.SecCount = HexField<std::uint8_t>(trackLine, SecNumLabel, 2);
            visit.Track(cylinder, head, track);
            ++context.LogLineIndex;
            if (track.SecCount > 0) {
                check(context.LogLineIndex, empty, "an empty line");
                check(
                    context.LogLineIndex + 1,
                    [](std::string_view line) { return line == SectorsLine; }, sectorsExpected);
                context.LogLineIndex += 2;
            }
            for (unsigned i = 0; i < track.SecCount; ++i) {
                std::int32_t length = 0;
                const auto sector = ReadSectorLine(context.CurrentLogLine(), length);
                if (!sector) return false;
                visit.Sector(*sector, length);
                ++context.LogLineIndex;
            }
            visit.TrackEnd();
        }
    }
    return true;
}

// The first walk: echoes the headers and counts them and their data.
class EchoTracks {
  public:
    EchoTracks(DropContext& context, FdiLog& log)
        : context_(context), window_(context.Window), log_(log) {}
    void Track(std::uint32_t cylinder, std::uint32_t head, const TFDITrack& track) {
        window_.SetProgressPosition(
            ProgressValue(std::int64_t{cylinder} * log_.Header.Heads + head));
        RecordRebuiltTrack(context_, cylinder, head, log_.Header.ExtraInfoLength);
        window_.AddLine(TrackLine(cylinder, head, track));
        window_.AddLine("");
        window_.AddLine(SectorsLine);
        ++log_.HeaderCount;
    }
    void Sector(const TFDISector& sector, std::int32_t length) {
        RecordRebuiltSector(context_, sector, length, log_.Header.DataOffset);
        window_.AddLine(SectorLine(sector, length));
        ++log_.HeaderCount;
        log_.DataSize += length;
    }
    void TrackEnd() { window_.AddLine(""); }

  private:
    DropContext& context_;
    WindowOps& window_;
    FdiLog& log_;
};

// Track and sector headers, echoed as they are read; false when a sector
// line cannot be written.
bool ReadTrackLines(DropContext& context, FdiLog& log) {
    WindowOps& window = context.Window;
    context.SectorIds.clear();
    context.SectorSizes.clear();
    BulkUpdate bulkUpdate(window);
    window.AddLine(TrackHeadersLine);
    StartTrackProgress(window, std::int64_t{log.Header.Cylinders} * log.Header.Heads);
    log.TracksLine = context.LogLineIndex;
    context.Result.Disk.Begin(FdiFileName(context.FileName), FormatName);
    EchoTracks echo(context, log);
    ShiftedLine shifted;
    if (WalkTracks(context, log, echo, &shifted)) return true;
    // The walk ended at the sector line it could not write; a line out of place before it
    // on its track is where the log went wrong.
    bulkUpdate.End();
    if (shifted.Found())
        StopBrokenLog(context, shifted.Index, std::move(shifted.Expected));
    else
        StopBrokenLog(context, context.LogLineIndex,
                      "a sector line whose " + std::string(SecLenLabel) + " is at least #0080");
    return false;
}

// Every value the image needs but the headers, read back from the log and
// echoed; none when the log is broken (the rebuild has stopped).
std::optional<FdiLog> ReadLog(DropContext& context) {
    FdiLog log;
    if (!ReadHeaderLines(context, log)) {
        // The comment runs on up to this line, and none came: told at the comment.
        StopBrokenLog(context, 10, "\"" + std::string(TrackHeadersLine) + "\" on a line after it");
        return std::nullopt;
    }
    if (!ReadTrackLines(context, log)) return std::nullopt;
    log.FrontSize = FrontSize(log);
    context.Window.AddLine(TrackHeadersCompleteLine);
    return log;
}

// The image's bytes from `from` to `to` of those before the data area or after it, made
// as the headers are walked once and written out block by block. The parts overwrite
// each other where a damaged log makes them meet in the order in which they are laid:
// the fixed header, the track and sector headers, the comment.
class FrontPart {
  public:
    FrontPart(const FdiLog& log, std::int64_t from, std::int64_t to, common::SafeOutFile& out)
        : log_(log), to_(to), blockStart_(from), out_(out),
          block_(static_cast<std::size_t>(std::min<std::int64_t>(to - from, BlockBytes))) {}

    // Bytes at `at`, after all bytes put before.
    void Put(std::int64_t at, const std::uint8_t* bytes, std::size_t count) {
        for (; count && at < to_; ++at, ++bytes, --count) {
            if (at < blockStart_) continue;
            while (at >= blockStart_ + static_cast<std::int64_t>(block_.size())) Flush();
            block_[static_cast<std::size_t>(at - blockStart_)] = *bytes;
        }
    }
    // Where the walk's first header lies.
    void StartHeaders(std::int64_t at) { at_ = at; }
    void Track(std::uint32_t, std::uint32_t, const TFDITrack& track) {
        std::uint8_t bytes[TrackHeaderSize];
        EncodeTrack(track, bytes);
        PutHeader(bytes);
    }
    void Sector(const TFDISector& sector, std::int32_t) {
        std::uint8_t bytes[SectorHeaderSize];
        EncodeSector(sector, bytes);
        PutHeader(bytes);
    }
    void TrackEnd() {}
    void Finish() {
        while (blockStart_ < to_) Flush();
    }

  private:
    static constexpr std::int64_t BlockBytes = 1 << 20;

    void PutHeader(const std::uint8_t (&bytes)[7]) {
        Put(at_, bytes, sizeof bytes);
        at_ += sizeof bytes;
    }
    void Flush() {
        const auto size =
            static_cast<std::size_t>(std::min<std::int64_t>(to_ - blockStart_, block_.size()));
        const std::int64_t blockEnd = blockStart_ + static_cast<std::int64_t>(size);
        const std::int64_t commentAt = log_.Header.CommentOffset;
        const std::int64_t commentEnd = commentAt + static_cast<std::int64_t>(log_.Comment.size());
        for (std::int64_t at = std::max(blockStart_, commentAt);
             at < std::min(blockEnd, commentEnd); ++at)
            block_[static_cast<std::size_t>(at - blockStart_)] =
                static_cast<std::uint8_t>(log_.Comment[static_cast<std::size_t>(at - commentAt)]);
        if (CommentZero(log_.Header) && commentEnd >= blockStart_ && commentEnd < blockEnd)
            block_[static_cast<std::size_t>(commentEnd - blockStart_)] = 0;
        out_.Write(block_.data(), size);
        std::fill(block_.begin(), block_.end(), 0);
        blockStart_ += static_cast<std::int64_t>(size);
    }

    const FdiLog& log_;
    std::int64_t to_;
    std::int64_t blockStart_;
    std::int64_t at_ = 0;
    common::SafeOutFile& out_;
    std::vector<std::uint8_t> block_;
};

void PutFront(DropContext& context, const FdiLog& log, std::int64_t from, std::int64_t to,
              common::SafeOutFile& TargetStream) {
    if (from >= to) return;
    FrontPart part(log, from, to, TargetStream);
    std::uint8_t headerBytes[FixedHeaderSize];
    EncodeHeader(log.Header, headerBytes);
    part.Put(0, headerBytes, sizeof headerBytes);
    part.StartHeaders(log.HeadersStart());
    WalkTracks(context, log, part);
    part.Finish();
}

// The data area from the data file, each track's sectors back in header order.
// A data file shorter than the log says leaves the rest of the sectors zeros.
class PutData {
  public:
    PutData(common::InFile& SourceStream, common::SafeOutFile& TargetStream)
        : source_(SourceStream), target_(TargetStream) {}
    void Track(std::uint32_t, std::uint32_t, const TFDITrack&) {
        ids_.clear();
        sizes_.clear();
    }
    void Sector(const TFDISector& sector, std::int32_t length) {
        ids_.push_back(sector.R);
        sizes_.push_back(length);
    }
    void TrackEnd() {
        std::vector<std::vector<std::uint8_t>> rows(sizes_.size());
        for (const auto j : DumpOrder(ids_)) {
            const std::int64_t left = source_.Size() - source_.Position();
            rows[j].resize(static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, sizes_[j])));
            rows[j].resize(source_.Read(rows[j].data(), rows[j].size()));
        }
        for (std::size_t j = 0; j < rows.size(); ++j) {
            target_.Write(rows[j]);
            target_.WriteZeros(static_cast<std::uint64_t>(sizes_[j]) - rows[j].size());
        }
    }

  private:
    common::InFile& source_;
    common::SafeOutFile& target_;
    std::vector<std::uint8_t> ids_;
    std::vector<std::int32_t> sizes_;
};

} // namespace

void RebuildImage(DropContext& context) {
    WindowOps& window = context.Window;
    const auto log = ReadLog(context);
    if (!log) return;
    const std::string dataName =
        context.DskCompanionFound ? DskFileName(context.FileName) : DumpFileName(context.FileName);
    if (!RebuiltImageFits(context, dataName, static_cast<std::uint64_t>(log->ImageSize()))) return;

    window.AddLine(SavingHeaderLine);
    // Opened before the image exists, so a missing data file leaves no trace; never through
    // a link, whose file would land in the image.
    common::InFile SourceStream(dataName, common::Links::Refuse);
    window.AddLine(SavingTracksLine);
    window.AddLine(SavingCommentLine);

    window.AddLine(SavingDataLine);
    const std::string imageName = FdiFileName(context.FileName);
    common::SafeOutFile TargetStream(imageName, {context.FileName, dataName});
    PutFront(context, *log, 0, log->Header.DataOffset, TargetStream);
    PutData data(SourceStream, TargetStream);
    WalkTracks(context, *log, data);
    PutFront(context, *log, log->DataEnd(), log->ImageSize(), TargetStream);
    FinishRebuild(context, TargetStream, RecoveredLine, SavedAsLabel);
}

} // namespace sectorscope::fdi
