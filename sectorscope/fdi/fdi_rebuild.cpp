// An FDI image rebuilt from a saved report and the data file beside it.
#include <algorithm>
#include <cstring>

#include "common/file_layer.h"
#include "fdi_analysis.h"
#include "fdi_format.h"
#include "fdi_lines.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::fdi {

// Where users send logs the rebuild cannot read.
inline constexpr std::string_view ContactAddress = "sectorscope@users.noreply.example";

namespace {

void StopBrokenLog(DropContext& context) {
    const std::string contact =
        "Please write to me on: " + std::string(ContactAddress) + " and attach your files!";
    Stop(context, {"SOMETHING WRONG!", contact, StoppedLine});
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

} // namespace

void RebuildImage(DropContext& context) {
    WindowOps& window = context.Window;
    const auto& lines = context.LogLines;

    // Header values and the comment, read by position.
    FDIHeader header;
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
    std::string& comment = context.LineText;
    comment = TextAfter(context.CurrentLogLine(), CommentLabel);
    bool tracksFound = false;
    while (static_cast<std::size_t>(++context.LogLineIndex) < lines.size()) {
        const std::string& line = lines[static_cast<std::size_t>(context.LogLineIndex)];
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
    if (!tracksFound) {
        StopBrokenLog(context);
        return;
    }

    // Track and sector headers, echoed as they are read.
    const std::uint32_t cylinders = header.Cylinders;
    const std::uint32_t heads = header.Heads;
    std::vector<TFDITrack> trackTable;
    std::vector<std::vector<TFDISector>> sectorTable;
    context.SectorIds.clear();
    context.SectorSizes.clear();
    {
        BulkUpdate bulkUpdate(window);
        window.AddLine(TrackHeadersLine);
        StartTrackProgress(window, std::int64_t{cylinders} * heads);

        for (std::uint32_t cylinder = 0; cylinder < cylinders; ++cylinder) {
            for (std::uint32_t head = 0; head < heads; ++head) {
                context.TrackIndex = ProgressValue(std::int64_t{cylinder} * heads + head);
                window.SetProgressPosition(context.TrackIndex);
                auto& track = trackTable.emplace_back();
                auto& sectors = sectorTable.emplace_back();
                auto& ids = context.SectorIds.emplace_back();
                auto& sizes = context.SectorSizes.emplace_back();

                ++context.LogLineIndex;
                const std::string& trackLine = context.CurrentLogLine();
                track.TrkOffset = HexField<std::uint32_t>(trackLine, TrkOffsetLabel, 8);
                track.SecCount = HexField<std::uint8_t>(trackLine, SecNumLabel, 2);
                window.AddLine(TrackLine(cylinder, head, track));
                window.AddLine("");
                ++context.LogLineIndex;
                if (track.SecCount > 0) context.LogLineIndex += 2;
                window.AddLine(SectorsLine);

                for (unsigned i = 0; i < track.SecCount; ++i) {
                    const std::string& line = context.CurrentLogLine();
                    TFDISector sector;
                    sector.C = HexField<std::uint8_t>(line, CylinderLabel, 2);
                    sector.H = HexField<std::uint8_t>(line, HeadLabel, 2);
                    sector.R = HexField<std::uint8_t>(line, SecNumLabel, 2);
                    const auto length = HexField<std::int32_t>(line, SecLenLabel, 4);
                    sector.Flags =
                        static_cast<std::uint8_t>(BinToInt(TextAfter(line, FlagsLabel, 8)));
                    sector.SecOffset = HexField<std::uint16_t>(line, SecOffsetLabel, 4);
                    // No size code exists below 128 bytes: nothing sound can be written.
                    const auto code = SizeCode(length);
                    if (!code) {
                        bulkUpdate.End();
                        StopBrokenLog(context);
                        return;
                    }
                    sector.N = *code;
                    sectors.push_back(sector);
                    ids.push_back(sector.R);
                    sizes.push_back(length);
                    window.AddLine(SectorLine(sector, length));
                    ++context.LogLineIndex;
                }
                window.AddLine("");
            }
        }
    }

    // Lengths into the order of the data file.
    context.SortedSectorIds.clear();
    std::vector<std::vector<std::size_t>> dumpOrders;
    dumpOrders.reserve(context.SectorIds.size());
    std::int64_t dataSize = 0;
    for (std::size_t track = 0; track < context.SectorIds.size(); ++track) {
        const auto& ids = context.SectorIds[track];
        auto& sizes = context.SectorSizes[track];
        auto order = DumpOrder(ids);
        auto& sortedIds = context.SortedSectorIds.emplace_back(ids.size());
        std::vector<std::int32_t> sortedSizes(sizes.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sortedIds[i] = ids[order[i]];
            sortedSizes[i] = sizes[order[i]];
            dataSize += sortedSizes[i];
        }
        sizes = std::move(sortedSizes);
        dumpOrders.push_back(std::move(order));
    }
    window.AddLine("Track Header analyze complete.");

    // Everything before the data area is assembled in memory, in the order the
    // parts overwrite each other when they overlap in a damaged log.
    window.AddLine("Saving FDI Header.");
    const std::string dataName =
        context.DskCompanionFound ? DskFileName(context.FileName) : DumpFileName(context.FileName);
    // Opened before the image exists, so a missing data file leaves no trace.
    common::InFile SourceStream(dataName);

    const std::int64_t imageSize = header.DataOffset + dataSize;
    context.RealDataSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(imageSize));
    std::int64_t headerCount = 0;
    for (const auto& sectors : sectorTable)
        headerCount += 1 + static_cast<std::int64_t>(sectors.size());
    const std::int64_t tracksEnd =
        FixedHeaderSize + header.ExtraInfoLength + headerCount * TrackHeaderSize;
    const bool commentZero = header.CommentOffset != header.DataOffset;
    const std::int64_t commentEnd =
        header.CommentOffset + static_cast<std::int64_t>(comment.size()) + (commentZero ? 1 : 0);
    std::vector<std::uint8_t> front(static_cast<std::size_t>(
        std::max({std::int64_t{header.DataOffset}, tracksEnd, commentEnd})));

    std::uint8_t headerBytes[FixedHeaderSize];
    EncodeHeader(header, headerBytes);
    std::memcpy(front.data(), headerBytes, sizeof headerBytes);

    window.AddLine("Saving Track Headers.");
    std::size_t at = static_cast<std::size_t>(FixedHeaderSize + header.ExtraInfoLength);
    for (std::size_t track = 0; track < trackTable.size(); ++track) {
        std::uint8_t trackBytes[TrackHeaderSize];
        EncodeTrack(trackTable[track], trackBytes);
        std::memcpy(front.data() + at, trackBytes, sizeof trackBytes);
        at += sizeof trackBytes;
        for (const auto& sector : sectorTable[track]) {
            std::uint8_t sectorBytes[SectorHeaderSize];
            EncodeSector(sector, sectorBytes);
            std::memcpy(front.data() + at, sectorBytes, sizeof sectorBytes);
            at += sizeof sectorBytes;
        }
    }

    window.AddLine("Saving Disk Comment.");
    std::copy(comment.begin(), comment.end(), front.begin() + header.CommentOffset);
    if (commentZero) front[header.CommentOffset + comment.size()] = 0;

    window.AddLine("Saving sector data.");
    const std::string imageName = FdiFileName(context.FileName);
    common::SafeOutFile TargetStream(imageName, {context.FileName, dataName});
    TargetStream.Write(front.data(), header.DataOffset);
    for (std::size_t track = 0; track < context.SectorIds.size(); ++track) {
        const auto& sizes = context.SectorSizes[track];
        const auto& order = dumpOrders[track];
        auto& rows = context.SectorData;
        rows.assign(sizes.size(), {});
        std::vector<std::int32_t> rowLengths(sizes.size());
        // A data file shorter than the log says leaves the rest of the rows as zeros.
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            auto& row = rows[order[i]];
            rowLengths[order[i]] = sizes[i];
            const std::int64_t left = SourceStream.Size() - SourceStream.Position();
            row.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, sizes[i])));
            row.resize(SourceStream.Read(row.data(), row.size()));
        }
        for (std::size_t position = 0; position < rows.size(); ++position) {
            TargetStream.Write(rows[position]);
            TargetStream.WriteZeros(static_cast<std::uint64_t>(rowLengths[position]) -
                                    rows[position].size());
        }
    }
    context.SectorData.clear();
    if (static_cast<std::int64_t>(front.size()) > imageSize)
        TargetStream.Write(front.data() + imageSize,
                           front.size() - static_cast<std::size_t>(imageSize));
    TargetStream.Commit();

    window.AddLine("FDI file recovering complete!");
    window.AddLine("");
    window.AddLine("FDI file saved as: \r\n" + imageName);
}

} // namespace sectorscope::fdi
