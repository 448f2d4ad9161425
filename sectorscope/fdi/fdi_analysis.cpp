#include "fdi_analysis.h"

#include <algorithm>
#include <cstring>

#include "common/file_layer.h"
#include "fdi_format.h"
#include "fdi_lines.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope {

void AnalyzeFDI(DropContext& context) {
    if (common::ExtractFileExt(context.FileName) == ".log")
        fdi::RebuildImage(context);
    else
        fdi::AnalyzeImage(context);
}

namespace fdi {

namespace {

void WriteDump(DropContext& context, common::InFile& SourceStream, std::uint16_t dataOffset,
               common::SafeOutFile& TargetStream) {
    SourceStream.Seek(dataOffset);
    for (std::size_t track = 0; track < context.SectorIds.size(); ++track) {
        auto& ids = context.SectorIds[track];
        const auto& sizes = context.SectorSizes[track];
        context.SectorData.assign(ids.size(), {});
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto& row = context.SectorData[i];
            row.resize(static_cast<std::uint32_t>(sizes[i]));
            SourceStream.ReadZeroFilled(row.data(), row.size());
        }
        const auto order = DumpOrder(ids);
        for (const auto position : order) TargetStream.Write(context.SectorData[position]);
        ids = Reordered(ids, order);
    }
    context.SectorData.clear();
}

} // namespace

void AnalyzeImage(DropContext& context) {
    WindowOps& window = context.Window;
    TakeDumpChoice(context);
    if (!common::FileExists(context.FileName) ||
        common::FileSize(context.FileName) <= FixedHeaderSize) {
        StopAnalysis(context, context.FileName + " - Not found!");
        return;
    }

    BeginAnalysis(context);
    context.RealDataSize = 0;
    window.AddLine(DetectedLine);
    window.AddLine("");

    common::InFile SourceStream(context.FileName);
    std::uint8_t headerBytes[FixedHeaderSize];
    SourceStream.ReadZeroFilled(headerBytes, Signature.size());
    const auto* signature = reinterpret_cast<const char*>(headerBytes);
    if (std::string_view(signature, strnlen(signature, Signature.size())) != Signature) {
        StopAnalysis(context, "Not Full Disk Image file - FDI signature wrong!");
        return;
    }
    window.AddLine("FDI signature - OK!");
    SourceStream.ReadZeroFilled(headerBytes + Signature.size(), FixedHeaderSize - Signature.size());
    const FDIHeader header = DecodeHeader(headerBytes);
    context.CurrentByte = header.WriteProtect;
    window.AddLine(ProtectLine(header.WriteProtect != 0));
    window.AddLine(std::string(CylindersLabel) + Hex4(header.Cylinders));
    window.AddLine(std::string(HeadsLabel) + Hex4(header.Heads));
    window.AddLine(std::string(CommentOffsetLabel) + Hex4(header.CommentOffset));
    window.AddLine(std::string(DataOffsetLabel) + Hex4(header.DataOffset));
    window.AddLine(std::string(ExtraInfoLabel) + Hex4(header.ExtraInfoLength));

    // The comment ends at its zero byte, at the limit, or at the end of the file.
    SourceStream.Seek(header.CommentOffset);
    char comment[CommentLimit];
    const std::size_t got = SourceStream.Read(comment, CommentLimit);
    context.LineText.assign(comment, strnlen(comment, got));
    window.AddLine(std::string(CommentLabel) + context.LineText);

    SourceStream.Seek(FixedHeaderSize + header.ExtraInfoLength);
    window.AddLine("");
    window.AddLine(TrackHeadersLine);

    const std::uint32_t cylinders = header.Cylinders;
    const std::uint32_t heads = header.Heads;
    // The 32-bit sum is what the report shows; the exact one keeps a wrapped
    // sum from passing for a match.
    std::uint32_t realDataSize = 0;
    std::int64_t exactDataSize = 0;
    {
        BulkUpdate bulkUpdate(window);
        StartTrackProgress(window, std::int64_t{cylinders} * heads);

        bool cutOff = false;
        for (std::uint32_t cylinder = 0; cylinder < cylinders && !cutOff; ++cylinder) {
            for (std::uint32_t head = 0; head < heads; ++head) {
                // A header may promise billions of tracks; only the file holds them.
                if (SourceStream.AtEnd()) {
                    cutOff = true;
                    break;
                }
                context.TrackIndex = ProgressValue(std::int64_t{cylinder} * heads + head);
                window.SetProgressPosition(context.TrackIndex);
                if (context.DumpWanted) {
                    context.SectorIds.emplace_back();
                    context.SectorSizes.emplace_back();
                }
                std::uint8_t trackBytes[TrackHeaderSize];
                SourceStream.ReadZeroFilled(trackBytes, TrackHeaderSize);
                const TFDITrack track = DecodeTrack(trackBytes);
                window.AddLine(TrackLine(cylinder, head, track));
                window.AddLine("");
                if (track.SecCount > 0) window.AddLine(SectorsLine);

                for (unsigned i = 0; i < track.SecCount; ++i) {
                    std::uint8_t sectorBytes[SectorHeaderSize];
                    SourceStream.ReadZeroFilled(sectorBytes, SectorHeaderSize);
                    const TFDISector sector = DecodeSector(sectorBytes);
                    context.CurrentByte = sector.Flags;
                    const std::int32_t length = SectorLength(sector.N);
                    realDataSize += static_cast<std::uint32_t>(length);
                    exactDataSize += static_cast<std::uint32_t>(length);
                    if (context.DumpWanted) {
                        context.SectorIds.back().push_back(sector.R);
                        context.SectorSizes.back().push_back(length);
                    }
                    window.AddLine(SectorLine(sector, length));
                }
                if (track.SecCount > 0) window.AddLine("");
            }
        }
        if (cutOff) window.AddLine("ATTENTION! Track headers are cut off by the end of the file!");
    }
    context.RealDataSize = static_cast<std::int32_t>(realDataSize);

    const std::int64_t sizeByFile = SourceStream.Size() - header.DataOffset;
    // 64-bit: a data offset past the end shows the whole negative pattern.
    window.AddLine("Data Size (Calculating by File Size and Data Offset)-#" +
                   Hex(sizeByFile, 8, 64));
    window.AddLine("Data Size (Calculating by Sectors Data Size)-#" + Hex8(context.RealDataSize));
    const bool sizesEqual =
        sizeByFile == std::int64_t{context.RealDataSize} && sizeByFile == exactDataSize;
    window.AddLine(sizesEqual ? "Data Sizes are equal. OK."
                              : "ATTENTION! Data Sizes ARE NOT EQUAL!");

    FinishAnalysis(context, sizesEqual, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, SourceStream, header.DataOffset, TargetStream);
    });
}

} // namespace fdi

} // namespace sectorscope
