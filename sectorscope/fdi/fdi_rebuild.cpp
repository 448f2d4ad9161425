// An FDI image rebuilt from a saved report and the data file beside it: the
// log is read back whole first, then the headers and the data are put.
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

// The log lacks a line the rebuild needs, or holds one it cannot write.
void StopBrokenLog(DropContext& context) {
    Stop(context, {SomethingWrongLine, ContactLine(), StoppedLine});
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

// Everything the image is made of, as the log gives it. The sector lists of
// the context hold each track's IDs and lengths in header order.
struct FdiLog {
    FDIHeader Header;
    // Cut to the room before the data area.
    std::string Comment;
    std::vector<TFDITrack> Tracks;
    std::vector<std::vector<TFDISector>> Sectors;
    // Per track: the header positions of its sectors in the data file's order.
    std::vector<std::vector<std::size_t>> DumpOrders;
    std::int64_t DataSize = 0;
    // The headers and the comment: at least up to the data offset, further
    // when a damaged log makes them run past it.
    std::int64_t FrontSize = 0;

    std::int64_t DataEnd() const { return Header.DataOffset + DataSize; }
    // Headers or a comment that reach past the data run on after it.
    std::int64_t ImageSize() const { return std::max(FrontSize, DataEnd()); }
};

// A comment offset equal to the data offset leaves no room for the comment's zero byte.
bool CommentZero(const FDIHeader& header) {
    return header.CommentOffset != header.DataOffset;
}

std::int64_t FrontSize(const FdiLog& log) {
    const FDIHeader& header = log.Header;
    std::int64_t headerCount = 0;
    for (const auto& sectors : log.Sectors)
        headerCount += 1 + static_cast<std::int64_t>(sectors.size());
    const std::int64_t tracksEnd =
        FixedHeaderSize + header.ExtraInfoLength + headerCount * TrackHeaderSize;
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
    comment = TextAfter(context.CurrentLogLine(), CommentLabel);
    bool tracksFound = false;
    while (static_cast<std::size_t>(++context.LogLineIndex) < context.LogLines.Count()) {
        const std::string_view line = context.CurrentLogLine();
        if (line == TrackHeadersLine) {
            tracksFound = true;
            break;
        }
        comment += line;
    }
    const std::int64_t commentRoom = std::int64_t{header.DataOffset} - header.CommentOffset - 1;
    if (commentRoom <= 0)
        comment.clear();
    else if (static_cast<std::int64_t>(comment.size()) > commentRoom)
        comment.resize(static_cast<std::size_t>(commentRoom));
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

// Track and sector headers, echoed as they are read; false when a sector
// line cannot be written.
bool ReadTrackLines(DropContext& context, FdiLog& log) {
    WindowOps& window = context.Window;
    const std::uint32_t cylinders = log.Header.Cylinders;
    const std::uint32_t heads = log.Header.Heads;
    context.SectorIds.clear();
    context.SectorSizes.clear();
    context.Result.Disk.Begin(FdiFileName(context.FileName), FormatName);
    BulkUpdate bulkUpdate(window);
    window.AddLine(TrackHeadersLine);
    StartTrackProgress(window, std::int64_t{cylinders} * heads);

    for (std::uint32_t cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (std::uint32_t head = 0; head < heads; ++head) {
            window.SetProgressPosition(ProgressValue(std::int64_t{cylinder} * heads + head));
            auto& track = log.Tracks.emplace_back();
            auto& sectors = log.Sectors.emplace_back();
            auto& ids = context.SectorIds.emplace_back();
            auto& sizes = context.SectorSizes.emplace_back();

            ++context.LogLineIndex;
            const std::string_view trackLine = context.CurrentLogLine();
            track.TrkOffset = HexField<std::uint32_t>(trackLine, TrkOffsetLabel, 8);
            track.SecCount = HexField<std::uint8_t>(trackLine, SecNumLabel, 2);
            RecordRebuiltTrack(context, cylinder, head, log.Header.ExtraInfoLength);
            window.AddLine(TrackLine(cylinder, head, track));
            window.AddLine("");
            ++context.LogLineIndex;
            if (track.SecCount > 0) context.LogLineIndex += 2;
            window.AddLine(SectorsLine);

            for (unsigned i = 0; i < track.SecCount; ++i) {
                std::int32_t length = 0;
                const auto sector = ReadSectorLine(context.CurrentLogLine(), length);
                if (!sector) {
                    bulkUpdate.End();
                    StopBrokenLog(context);
                    return false;
                }
                sectors.push_back(*sector);
                ids.push_back(sector->R);
                sizes.push_back(length);
                RecordRebuiltSector(context, *sector, length, log.Header.DataOffset);
                window.AddLine(SectorLine(*sector, length));
                ++context.LogLineIndex;
            }
            window.AddLine("");
        }
    }
    return true;
}

// Every value the image needs, read back from the log and echoed; none when
// the log is broken (the rebuild has stopped).
std::optional<FdiLog> ReadLog(DropContext& context) {
    FdiLog log;
    if (!ReadHeaderLines(context, log)) {
        StopBrokenLog(context);
        return std::nullopt;
    }
    if (!ReadTrackLines(context, log)) return std::nullopt;
    for (std::size_t track = 0; track < context.SectorIds.size(); ++track) {
        log.DumpOrders.push_back(DumpOrder(context.SectorIds[track]));
        for (const auto size : context.SectorSizes[track]) log.DataSize += size;
    }
    log.FrontSize = FrontSize(log);
    context.Window.AddLine(TrackHeadersCompleteLine);
    return log;
}

// Everything before the data area, assembled in memory in the order in which
// the parts overwrite each other when they overlap in a damaged log.
std::vector<std::uint8_t> PutHeaders(WindowOps& window, const FdiLog& log) {
    const FDIHeader& header = log.Header;
    std::vector<std::uint8_t> front(static_cast<std::size_t>(log.FrontSize));

    std::uint8_t headerBytes[FixedHeaderSize];
    EncodeHeader(header, headerBytes);
    std::memcpy(front.data(), headerBytes, sizeof headerBytes);

    window.AddLine(SavingTracksLine);
    std::size_t at = static_cast<std::size_t>(FixedHeaderSize + header.ExtraInfoLength);
    for (std::size_t track = 0; track < log.Tracks.size(); ++track) {
        std::uint8_t trackBytes[TrackHeaderSize];
        EncodeTrack(log.Tracks[track], trackBytes);
        std::memcpy(front.data() + at, trackBytes, sizeof trackBytes);
        at += sizeof trackBytes;
        for (const auto& sector : log.Sectors[track]) {
            std::uint8_t sectorBytes[SectorHeaderSize];
            EncodeSector(sector, sectorBytes);
            std::memcpy(front.data() + at, sectorBytes, sizeof sectorBytes);
            at += sizeof sectorBytes;
        }
    }

    window.AddLine(SavingCommentLine);
    std::copy(log.Comment.begin(), log.Comment.end(), front.begin() + header.CommentOffset);
    if (CommentZero(header)) front[header.CommentOffset + log.Comment.size()] = 0;
    return front;
}

// The data area from the data file, each track's sectors back in header order.
// A data file shorter than the log says leaves the rest of the sectors zeros.
void PutData(const DropContext& context, const FdiLog& log, common::InFile& SourceStream,
             common::SafeOutFile& TargetStream) {
    for (std::size_t track = 0; track < context.SectorSizes.size(); ++track) {
        const auto& sizes = context.SectorSizes[track];
        std::vector<std::vector<std::uint8_t>> rows(sizes.size());
        for (const auto j : log.DumpOrders[track]) {
            const std::int64_t left = SourceStream.Size() - SourceStream.Position();
            rows[j].resize(static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, sizes[j])));
            rows[j].resize(SourceStream.Read(rows[j].data(), rows[j].size()));
        }
        for (std::size_t j = 0; j < rows.size(); ++j) {
            TargetStream.Write(rows[j]);
            TargetStream.WriteZeros(static_cast<std::uint64_t>(sizes[j]) - rows[j].size());
        }
    }
}

} // namespace

void RebuildImage(DropContext& context) {
    WindowOps& window = context.Window;
    const auto log = ReadLog(context);
    if (!log) return;
    const std::string dataName =
        context.DskCompanionFound ? DskFileName(context.FileName) : DumpFileName(context.FileName);
    if (!RebuiltImageFits(context, dataName, static_cast<std::uint64_t>(log->ImageSize()))) return;

    window.AddLine(SavingHeaderLine);
    // Opened before the image exists, so a missing data file leaves no trace.
    common::InFile SourceStream(dataName);
    const auto front = PutHeaders(window, *log);

    window.AddLine(SavingDataLine);
    const std::string imageName = FdiFileName(context.FileName);
    common::SafeOutFile TargetStream(imageName, {context.FileName, dataName});
    TargetStream.Write(front.data(), log->Header.DataOffset);
    PutData(context, *log, SourceStream, TargetStream);
    const std::int64_t dataEnd = log->DataEnd();
    if (log->ImageSize() > dataEnd)
        TargetStream.Write(front.data() + dataEnd,
                           front.size() - static_cast<std::size_t>(dataEnd));
    FinishRebuild(context, TargetStream, RecoveredLine, SavedAsLabel);
}

} // namespace sectorscope::fdi
