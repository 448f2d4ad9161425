#include "dsk_analysis.h"

#include <algorithm>

#include "common/file_layer.h"
#include "dsk_lines.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope {

void AnalyzeDSK(DropContext& context) {
    AnalyseOrRebuild(context, dsk::AnalyzeImage, dsk::RebuildImage);
}

namespace dsk {

std::uint64_t HeaderLimit(std::int64_t imageSize) {
    return 16 * static_cast<std::uint64_t>(std::max<std::int64_t>(imageSize, DiskInfoSize));
}

namespace {

void ReportDiskInformation(DropContext& context, common::InFile& SourceStream, TDSKDisk& disk) {
    WindowOps& window = context.Window;
    window.AddLine(std::string(SignatureLabel) + TextUpToZero(disk.Signature));
    SourceStream.ReadZeroFilled(disk.Creator.data(), disk.Creator.size());
    window.AddLine(std::string(CreatorLabel) + TextUpToZero(disk.Creator));
    disk.Tracks = SourceStream.ReadByte();
    window.AddLine(ByteLine(TracksLabel, disk.Tracks));
    disk.Sides = SourceStream.ReadByte();
    window.AddLine(ByteLine(SidesLabel, disk.Sides));
    context.Result.Tracks = disk.Tracks;
    context.Result.Sides = disk.Sides;
    disk.TrackSize = SourceStream.ReadU16();
    disk.Table = MakeTrackTable(disk.Tracks, disk.Sides);

    if (!disk.Extended) {
        window.AddLine(TrackSizeLine(disk.TrackSize));
        for (auto& sides : disk.Table)
            for (auto& track : sides) track.TrackSize = disk.TrackSize;
        return;
    }
    window.AddLine("");
    window.AddLine(SizeTableHeader);
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            const std::uint8_t entry = SourceStream.ReadByte();
            auto& track = disk.Table[t][s];
            track.TrackSize = static_cast<std::uint16_t>(entry * 256);
            window.AddLine(SizeTableLine(t, s, track.TrackSize));
        }
    }
}

// Each field is read and shown in turn, so a block cut off by the end of the
// file keeps the lines of the fields before the cut.
void ReportTrack(DropContext& context, common::InFile& SourceStream, bool extended,
                 TDSKTrack& track, int g) {
    WindowOps& window = context.Window;
    SourceStream.ReadZeroFilled(track.Signature.data(), track.Signature.size());
    if (TextUpToZero(track.Signature) == TrackSignature) {
        window.AddLine(TrackSignatureOk);
        window.SetProgressPosition(g);
    } else {
        Warn(context, WrongTrackSignature);
    }
    SourceStream.Seek(SourceStream.Position() + (TrackFieldsOffset - TrackSignatureSize));
    for (std::size_t i = 0; i < TrackFields.size(); ++i) {
        auto& value = track.*TrackFields[i];
        value = SourceStream.ReadByte();
        if (!FieldShown(TrackFieldTexts[i], extended)) continue;
        if (const auto line = FieldLine(TrackFieldTexts[i], value)) window.AddLine(*line);
    }
    window.AddLine(SectorsInfo);
    CountTrack(context, track.SectorCount);

    track.Sectors.assign(track.SectorCount, TDSKSector{});
    for (auto& sector : track.Sectors) {
        // Field by field too: a cut-off entry fails at the field it lacks.
        std::uint8_t entry[SectorEntrySize];
        for (std::size_t i = 0; i < 6; ++i) entry[i] = SourceStream.ReadByte();
        SourceStream.ReadExact(entry + 6, 2);
        sector = DecodeSectorEntry(entry);
        if (context.DumpWanted) {
            context.SectorIds[g].push_back(sector.R);
            // Code 24 claims 2 GiB, which only fits the list's 32 bits as its two's complement.
            context.SectorSizes[g].push_back(static_cast<std::int32_t>(SectorSize(sector.N)));
        }
        window.AddLine(SectorLine(sector, extended));
    }
}

std::uint32_t ListedSize(std::int32_t size) {
    return static_cast<std::uint32_t>(size);
}

std::uint64_t DumpSize(const DropContext& context) {
    std::uint64_t total = 0;
    for (const auto& sizes : context.SectorSizes)
        for (const auto size : sizes) total += ListedSize(size);
    return total;
}

// Each sector gets its full size: what the image holds, then zeros. Only the bytes
// that the image can supply are ever held in memory.
void WriteDump(DropContext& context, common::InFile& SourceStream, const TDSKDisk& disk,
               common::SafeOutFile& TargetStream) {
    const int sides = disk.Sides;
    const std::int64_t imageSize = SourceStream.Size();
    std::vector<std::uint8_t> available;
    std::int64_t p = DiskInfoSize + TrackInfoSize;
    for (std::size_t g = 0; g < context.SectorIds.size(); ++g) {
        auto& ids = context.SectorIds[g];
        const auto& sizes = context.SectorSizes[g];
        std::vector<std::uint64_t> offsets(sizes.size());
        std::uint64_t claimed = 0;
        for (std::size_t j = 0; j < sizes.size(); ++j) {
            offsets[j] = claimed;
            claimed += ListedSize(sizes[j]);
        }
        const std::uint64_t present =
            p >= imageSize ? 0 : std::min<std::uint64_t>(claimed, imageSize - p);
        available.resize(present);
        if (present) {
            SourceStream.Seek(p);
            SourceStream.ReadZeroFilled(available.data(), available.size());
        }

        const auto order = DumpOrder(ids);
        for (const auto j : order) {
            const std::uint64_t size = ListedSize(sizes[j]);
            const std::uint64_t from = std::min(offsets[j], present);
            const std::uint64_t held = std::min(size, present - from);
            TargetStream.Write(available.data() + from, held);
            TargetStream.WriteZeros(size - held);
        }
        ids = Reordered(ids, order);

        const int track = static_cast<int>(g) / std::max(sides, 1);
        const int side = static_cast<int>(g) % std::max(sides, 1);
        p += disk.Table[track][side].TrackSize;
    }
}

} // namespace

void AnalyzeImage(DropContext& context) {
    WindowOps& window = context.Window;
    TakeDumpChoice(context);
    if (!common::FileExists(context.FileName) || common::FileSize(context.FileName) < 12) return;
    BeginAnalysis(context);

    common::InFile SourceStream(context.FileName);
    TDSKDisk disk;
    SourceStream.ReadZeroFilled(disk.Signature.data(), disk.Signature.size());
    const DskKind kind = RecogniseDsk(disk.Signature);
    if (kind == DskKind::None) {
        StopAnalysis(context, SignatureWrongLine);
        return;
    }
    disk.Extended = kind == DskKind::Extended;
    window.AddLine(DetectedLineOf(disk.Extended));
    context.Result.Format = FormatNameOf(disk.Extended);
    window.AddLine("");
    ReportDiskInformation(context, SourceStream, disk);

    window.AddLine("");
    window.AddLine(BlocksHeader);
    const int positions = disk.Sides * disk.Tracks;
    StartTrackProgress(window, positions);
    SourceStream.Seek(DiskInfoSize);
    if (context.DumpWanted) {
        context.SectorIds.assign(positions, {});
        context.SectorSizes.assign(positions, {});
    }
    // Track blocks shorter than their headers make the same bytes be read and
    // reported again and again: a small file could claim millions of lines.
    const std::uint64_t headerLimit = HeaderLimit(SourceStream.Size());
    std::uint64_t headerBytes = 0;
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            auto& track = disk.Table[t][s];
            const std::int64_t p = SourceStream.Position();
            window.AddLine("");
            window.AddLine(TrackHeaderLine(t, s));
            if (track.TrackSize == 0) {
                window.AddLine(Unformatted);
                continue;
            }
            if (headerBytes > headerLimit) {
                StopAnalysis(context, HeadersOverlapLine);
                return;
            }
            ReportTrack(context, SourceStream, disk.Extended, track,
                        TrackPosition(t, s, disk.Sides));
            headerBytes += SectorListOffset + SectorEntrySize * track.SectorCount;
            SourceStream.Seek(p + track.TrackSize);
        }
    }

    bool dumpAllowed = true;
    if (context.DumpWanted && DumpSize(context) > OutputLimit(SourceStream.Size())) {
        window.AddLine("");
        window.AddLine(DumpTooLarge);
        dumpAllowed = false;
    }
    FinishAnalysis(context, dumpAllowed, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, SourceStream, disk, TargetStream);
    });
}

} // namespace dsk

} // namespace sectorscope
