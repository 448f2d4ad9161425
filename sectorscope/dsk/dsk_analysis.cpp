#include "dsk_analysis.h"

#include <algorithm>

#include "common/file_layer.h"
#include "dsk_lines.h"
#include "dsk_model.h"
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

// The size of each track block with its Track Information Block, by track
// position: one for all in a plain image, from the table in an extended one.
// Nothing more is kept per track: a header of a few bytes can claim 65 025.
class TrackSizes {
  public:
    explicit TrackSizes(const TDSKDisk& disk) : extended_(disk.Extended), all_(disk.TrackSize) {}
    void Add(std::uint16_t size) { table_.push_back(size); }
    std::uint16_t Of(int position) const {
        return extended_ ? table_[static_cast<std::size_t>(position)] : all_;
    }

  private:
    bool extended_;
    std::uint16_t all_;
    std::vector<std::uint16_t> table_;
};

TrackSizes ReportDiskInformation(DropContext& context, common::InFile& SourceStream,
                                 TDSKDisk& disk) {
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
    TrackSizes sizes(disk);

    if (!disk.Extended) {
        window.AddLine(TrackSizeLine(disk.TrackSize));
        return sizes;
    }
    window.AddLine("");
    window.AddLine(SizeTableHeader);
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            const auto size = static_cast<std::uint16_t>(SourceStream.ReadByte() * 256);
            sizes.Add(size);
            window.AddLine(SizeTableLine(t, s, size));
        }
    }
    return sizes;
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

    // The lists reach the last track with sectors only: the dump has nothing after it.
    const auto listed = static_cast<std::size_t>(g) + 1;
    if (context.DumpWanted && track.SectorCount > 0) {
        if (context.SectorIds.size() < listed) {
            context.SectorIds.resize(listed);
            context.SectorSizes.resize(listed);
        }
        context.SectorIds[g].reserve(track.SectorCount);
        context.SectorSizes[g].reserve(track.SectorCount);
    }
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
        RecordSector(context, sector, extended, static_cast<std::uint64_t>(SourceStream.Size()));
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

// Of `claimed` bytes of sectors from offset `p` on, those the image holds; the
// dump writes zeros for the rest.
std::uint64_t PresentBytes(std::int64_t p, std::uint64_t claimed, std::int64_t imageSize) {
    return p >= imageSize ? 0 : std::min<std::uint64_t>(claimed, imageSize - p);
}

// Real truncated images lack a few KB at most; a crafted one of a few hundred
// bytes could have the dump invent megabytes of zeros beyond its end.
constexpr std::uint64_t InventedZerosLimit = std::uint64_t{1} << 20;

std::uint64_t InventedZeros(const DropContext& context, std::int64_t imageSize,
                            const TrackSizes& trackSizes) {
    std::uint64_t zeros = 0;
    std::int64_t p = DiskInfoSize + TrackInfoSize;
    for (std::size_t g = 0; g < context.SectorSizes.size(); ++g) {
        std::uint64_t claimed = 0;
        for (const auto size : context.SectorSizes[g]) claimed += ListedSize(size);
        zeros += claimed - PresentBytes(p, claimed, imageSize);
        p += trackSizes.Of(static_cast<int>(g));
    }
    return zeros;
}

// Each sector gets its full size: what the image holds, then zeros. Only the bytes
// that the image can supply are ever held in memory.
void WriteDump(DropContext& context, common::InFile& SourceStream, const TrackSizes& trackSizes,
               common::SafeOutFile& TargetStream) {
    const std::int64_t imageSize = SourceStream.Size();
    std::vector<std::uint8_t> available;
    std::vector<std::uint64_t> offsets;
    std::int64_t p = DiskInfoSize + TrackInfoSize;
    for (std::size_t g = 0; g < context.SectorIds.size(); ++g) {
        auto& ids = context.SectorIds[g];
        const auto& sizes = context.SectorSizes[g];
        offsets.resize(sizes.size());
        std::uint64_t claimed = 0;
        for (std::size_t j = 0; j < sizes.size(); ++j) {
            offsets[j] = claimed;
            claimed += ListedSize(sizes[j]);
        }
        const std::uint64_t present = PresentBytes(p, claimed, imageSize);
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
        p += trackSizes.Of(static_cast<int>(g));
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
    const TrackSizes trackSizes = ReportDiskInformation(context, SourceStream, disk);

    window.AddLine("");
    window.AddLine(BlocksHeader);
    const int positions = disk.Sides * disk.Tracks;
    StartTrackProgress(window, positions);
    SourceStream.Seek(DiskInfoSize);
    context.Result.Disk.Begin(context.FileName, context.Result.Format);
    // Track blocks shorter than their headers make the same bytes be read and
    // reported again and again: a small file could claim millions of lines.
    const std::uint64_t headerLimit = HeaderLimit(SourceStream.Size());
    std::uint64_t headerBytes = 0;
    TDSKTrack track;
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            const int g = TrackPosition(t, s, disk.Sides);
            const std::uint16_t trackSize = trackSizes.Of(g);
            const std::int64_t p = SourceStream.Position();
            window.AddLine("");
            RecordTrack(context, t, s, static_cast<std::uint64_t>(p), trackSize);
            window.AddLine(TrackHeaderLine(t, s));
            if (trackSize == 0) {
                window.AddLine(Unformatted);
                continue;
            }
            if (headerBytes > headerLimit) {
                StopAnalysis(context, HeadersOverlapLine);
                return;
            }
            ReportTrack(context, SourceStream, disk.Extended, track, g);
            headerBytes += SectorListOffset + SectorEntrySize * track.SectorCount;
            SourceStream.Seek(p + trackSize);
        }
    }

    KeepFileData(context, SourceStream);
    bool dumpAllowed = true;
    if (context.DumpWanted &&
        (DumpSize(context) > OutputLimit(SourceStream.Size()) ||
         InventedZeros(context, SourceStream.Size(), trackSizes) > InventedZerosLimit)) {
        SayOutputNotWritten(context, DumpTooLarge);
        dumpAllowed = false;
    }
    FinishAnalysis(context, dumpAllowed, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, SourceStream, trackSizes, TargetStream);
    });
}

} // namespace dsk

} // namespace sectorscope
