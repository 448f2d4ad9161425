#include "fdi_analysis.h"

#include <algorithm>
#include <optional>
#include <span>

#include "common/file_layer.h"
#include "fdi_format.h"
#include "fdi_lines.h"
#include "fdi_model.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope {

void AnalyzeFDI(DropContext& context) {
    AnalyseOrRebuild(context, fdi::AnalyzeImage, fdi::RebuildImage);
}

namespace fdi {

namespace {

// Each track's data are read in one go and written sector by sector in dump order.
void WriteDump(DropContext& context, common::InFile& SourceStream, std::uint16_t dataOffset,
               common::SafeOutFile& TargetStream) {
    SourceStream.Seek(dataOffset);
    WriteTracksInDumpOrder(
        context.SectorIds, context.SectorSizes,
        [&](std::uint8_t* out, std::size_t count) { SourceStream.ReadZeroFilled(out, count); },
        TargetStream);
}

// The disk keeps the whole comment, which ends at its zero byte or where the data begin.
void KeepComment(DropContext& context, common::InFile& SourceStream, const FDIHeader& header) {
    if (header.CommentOffset >= header.DataOffset) return;
    std::vector<std::uint8_t> area(header.DataOffset - header.CommentOffset);
    SourceStream.Seek(header.CommentOffset);
    area.resize(SourceStream.Read(area.data(), area.size()));
    const auto end = std::find(area.begin(), area.end(), std::uint8_t{0});
    context.Result.Disk.SetComment(std::string(area.begin(), end));
}

// Signature, header values and comment; none when the signature is wrong.
std::optional<FDIHeader> ReadHeader(DropContext& context, common::InFile& SourceStream) {
    WindowOps& window = context.Window;
    std::uint8_t headerBytes[FixedHeaderSize];
    SourceStream.ReadZeroFilled(headerBytes, Signature.size());
    if (!Recognise(headerBytes)) {
        StopAnalysis(context, SignatureWrongLine);
        return std::nullopt;
    }
    window.AddLine(SignatureOkLine);
    SourceStream.ReadZeroFilled(headerBytes + Signature.size(), FixedHeaderSize - Signature.size());
    const FDIHeader header = DecodeHeader(headerBytes);
    window.AddLine(ProtectLine(header.WriteProtect != 0));
    window.AddLine(std::string(CylindersLabel) + Hex4(header.Cylinders));
    window.AddLine(std::string(HeadsLabel) + Hex4(header.Heads));
    context.Result.Tracks = header.Cylinders;
    context.Result.Sides = header.Heads;
    window.AddLine(std::string(CommentOffsetLabel) + Hex4(header.CommentOffset));
    window.AddLine(std::string(DataOffsetLabel) + Hex4(header.DataOffset));
    window.AddLine(std::string(ExtraInfoLabel) + Hex4(header.ExtraInfoLength));

    // The comment ends at its zero byte, at the limit, or at the end of the file.
    SourceStream.Seek(header.CommentOffset);
    std::uint8_t comment[CommentLimit];
    const std::size_t got = SourceStream.Read(comment, CommentLimit);
    window.AddLine(std::string(CommentLabel) + TextUpToZero(std::span(comment, got)));
    KeepComment(context, SourceStream, header);
    return header;
}

// The sum of the sector lengths, 32-bit as the report shows it and exact, so
// that a wrapped sum cannot pass for a match.
struct DataSizes {
    std::uint32_t Shown = 0;
    std::int64_t Exact = 0;
};

// The track and sector headers, up to the end of the file at the latest.
DataSizes WalkTracks(DropContext& context, common::InFile& SourceStream, const FDIHeader& header) {
    WindowOps& window = context.Window;
    const std::uint32_t cylinders = header.Cylinders;
    const std::uint32_t heads = header.Heads;
    DataSizes sizes;
    BulkUpdate bulkUpdate(window);
    StartTrackProgress(window, std::int64_t{cylinders} * heads);
    for (std::uint32_t cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (std::uint32_t head = 0; head < heads; ++head) {
            // A header may promise billions of tracks; only the file holds them.
            if (SourceStream.AtEnd()) {
                window.AddLine(CutOffLine);
                context.Result.Disk.MarkIncomplete();
                return sizes;
            }
            window.SetProgressPosition(ProgressValue(std::int64_t{cylinder} * heads + head));
            if (context.DumpWanted) {
                context.SectorIds.emplace_back();
                context.SectorSizes.emplace_back();
            }
            RecordTrack(context, cylinder, head, SourceStream.Position());
            std::uint8_t trackBytes[TrackHeaderSize];
            SourceStream.ReadZeroFilled(trackBytes, TrackHeaderSize);
            const TFDITrack track = DecodeTrack(trackBytes);
            window.AddLine(TrackLine(cylinder, head, track));
            CountTrack(context, track.SecCount);
            window.AddLine("");
            if (track.SecCount > 0) window.AddLine(SectorsLine);

            for (unsigned i = 0; i < track.SecCount; ++i) {
                std::uint8_t sectorBytes[SectorHeaderSize];
                SourceStream.ReadZeroFilled(sectorBytes, SectorHeaderSize);
                const TFDISector sector = DecodeSector(sectorBytes);
                const std::int32_t length = SectorLength(sector.N);
                RecordSector(context, sector, length, header.DataOffset + sizes.Exact,
                             SourceStream.Size());
                sizes.Shown += static_cast<std::uint32_t>(length);
                sizes.Exact += static_cast<std::uint32_t>(length);
                if (context.DumpWanted) {
                    context.SectorIds.back().push_back(sector.R);
                    context.SectorSizes.back().push_back(length);
                }
                window.AddLine(SectorLine(sector, length));
            }
            if (track.SecCount > 0) window.AddLine("");
        }
    }
    return sizes;
}

} // namespace

void AnalyzeImage(DropContext& context) {
    WindowOps& window = context.Window;
    if (!BeginKnownImage(context, FixedHeaderSize + 1, DetectedLine, FormatName)) return;

    common::InFile SourceStream(context.FileName);
    const auto header = ReadHeader(context, SourceStream);
    if (!header) return;
    SourceStream.Seek(FixedHeaderSize + header->ExtraInfoLength);
    window.AddLine("");
    window.AddLine(TrackHeadersLine);
    context.Result.Disk.Begin(context.FileName, FormatName);
    const DataSizes sizes = WalkTracks(context, SourceStream, *header);
    KeepFileData(context, SourceStream);

    const std::int64_t sizeByFile = SourceStream.Size() - header->DataOffset;
    // 64-bit: a data offset past the end shows the whole negative pattern.
    window.AddLine(std::string(SizeByFileLabel) + Hex(sizeByFile, 8, 64));
    // The report's sum is a signed 32-bit number.
    const auto shown = static_cast<std::int32_t>(sizes.Shown);
    window.AddLine(std::string(SizeBySectorsLabel) + Hex8(shown));
    const bool sizesEqual = sizeByFile == shown && sizeByFile == sizes.Exact;
    AddSizesVerdict(context, shown, sizeByFile, sizesEqual);

    FinishAnalysis(context, sizesEqual, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, SourceStream, header->DataOffset, TargetStream);
    });
}

} // namespace fdi

} // namespace sectorscope
