#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

#include "common/file_layer.h"
#include "dsk_analysis.h"
#include "dsk_lines.h"
#include "dsk_model.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::dsk {

namespace {

// The log lacks a line the rebuild needs: `expected` at the current line, or where the
// track's lines went out of place before it.
void StopBrokenLog(DropContext& context, std::string_view expected,
                   const ShiftedLine& shifted = {}) {
    if (shifted.Found())
        StopAtLogLine(context, {LogBrokenLine}, shifted.Index, shifted.Expected);
    else
        StopAtLogLine(context, {LogBrokenLine}, context.LogLineIndex,
                      "\"" + std::string(expected) + "\"");
}

// The log walked line by line; reading past its end is the context's LogError.
class LogReader {
  public:
    explicit LogReader(DropContext& context) : context_(context) {}
    std::string_view Line() const { return context_.CurrentLogLine(); }
    void Advance() { ++context_.LogLineIndex; }
    void MoveTo(std::int32_t index) { context_.LogLineIndex = index; }

  private:
    DropContext& context_;
};

template <std::size_t Size>
void PutText(std::array<std::uint8_t, Size>& buffer, std::string_view text) {
    buffer.fill(0);
    std::memcpy(buffer.data(), text.data(), std::min(Size, text.size()));
}

// A text that runs on over lines up to the line holding `stop`, joined with CR LF.
template <std::size_t Size>
void ReadJoined(LogReader& log, std::array<std::uint8_t, Size>& buffer, std::string_view label,
                std::string_view stop) {
    std::string text(TextAfter(log.Line(), label));
    for (;;) {
        PutText(buffer, text);
        log.Advance();
        if (log.Line().find(stop) != std::string_view::npos) return;
        text = TextUpToZero(buffer) + "\r\n";
        text += log.Line();
    }
}

// `shifted`: lines of the track before that stood out of place; it starts anew here.
bool ReadTrack(DropContext& context, LogReader& log, bool extended, TDSKTrack& track, int g,
               ShiftedLine& shifted) {
    WindowOps& window = context.Window;
    if (log.Line() != TrackSignatureOk) {
        window.AddLine(WrongTrackSignature);
        StopBrokenLog(context, TrackSignatureOk, shifted);
        return false;
    }
    shifted = {};
    window.AddLine(TrackSignatureOk);
    std::memcpy(track.Signature.data(), TrackSignature.data(), TrackSignatureSize);
    window.SetProgressPosition(g);
    log.Advance();

    for (std::size_t i = 0; i < TrackFields.size(); ++i) {
        const auto& text = TrackFieldTexts[i];
        if (!FieldShown(text, extended)) continue;
        // A code's line that is none of its texts leaves the code at 0 and is not echoed.
        if (const auto value = FieldFromLine(text, log.Line())) {
            track.*TrackFields[i] = *value;
            window.AddLine(*FieldLine(text, *value));
        }
        if (!text.Label.empty() && log.Line().find(text.Label) == std::string_view::npos)
            shifted.Note(context.LogLineIndex, "a line with \"" + std::string(text.Label) + "\"");
        log.Advance();
    }
    if (log.Line() != SectorsInfo) {
        StopBrokenLog(context, SectorsInfo, shifted);
        return false;
    }
    window.AddLine(SectorsInfo);
    log.Advance();

    track.Sectors.assign(track.SectorCount, TDSKSector{});
    for (auto& sector : track.Sectors) {
        std::int32_t length = 0;
        if (!LooksLikeSectorLine(log.Line())) shifted.Note(context.LogLineIndex, "a sector line");
        sector = SectorFromLine(log.Line(), extended, length);
        context.SectorIds[g].push_back(sector.R);
        context.SectorSizes[g].push_back(length);
        RecordSector(context, sector, extended, UINT64_MAX);
        window.AddLine(SectorLine(sector, extended));
        log.Advance();
    }
    return true;
}

// The Disk Information Block, up to the line before "Track Informaton Blocks:".
bool ReadDiskInformation(DropContext& context, LogReader& log, TDSKDisk& disk) {
    WindowOps& window = context.Window;
    log.MoveTo(3);
    ReadJoined(log, disk.Signature, SignatureLabel, CreatorLabel);
    window.AddLine("");
    window.AddLine(std::string(SignatureEchoLabel) + TextUpToZero(disk.Signature));
    ReadJoined(log, disk.Creator, CreatorLabel, TracksLabel);
    window.AddLine(std::string(CreatorEchoLabel) + TextUpToZero(disk.Creator));

    disk.Tracks = static_cast<std::uint8_t>(HexToInt(TextAfter(log.Line(), TracksLabel, 2)));
    window.AddLine(ByteLine(TracksLabel, disk.Tracks));
    log.Advance();
    disk.Sides = static_cast<std::uint8_t>(HexToInt(TextAfter(log.Line(), SidesLabel)));
    window.AddLine(ByteLine(SidesLabel, disk.Sides));
    log.Advance();

    disk.Table = MakeTrackTable(disk.Tracks, disk.Sides);
    if (!disk.Extended) {
        disk.TrackSize =
            static_cast<std::uint16_t>(HexToInt(TextAfter(log.Line(), TrackSizeLabel, 4)));
        window.AddLine(TrackSizeLine(disk.TrackSize));
        for (auto& sides : disk.Table)
            for (auto& track : sides) track.TrackSize = disk.TrackSize;
        log.Advance();
        log.Advance();
        return true;
    }
    log.Advance();
    if (log.Line() != SizeTableHeader) {
        StopBrokenLog(context, SizeTableHeader);
        return false;
    }
    window.AddLine("");
    window.AddLine(SizeTableHeader);
    log.Advance();
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            auto& track = disk.Table[t][s];
            track.TrackSize = SizeFromTableLine(log.Line());
            window.AddLine(SizeTableLine(t, s, track.TrackSize));
            log.Advance();
        }
    }
    log.Advance();
    return true;
}

// Every value the image needs, read back from the log and echoed; none when a
// structural line is missing (the rebuild has stopped).
std::optional<TDSKDisk> ReadLog(DropContext& context) {
    WindowOps& window = context.Window;
    LogReader log(context);
    context.SectorIds.clear();
    context.SectorSizes.clear();
    TDSKDisk disk;
    disk.Extended = context.LogLine(1) == ExtendedDetectedLine;
    if (disk.Extended) window.AddLine(ExtendedDetectedLine);
    if (!ReadDiskInformation(context, log, disk)) return std::nullopt;

    if (log.Line() != BlocksHeader) {
        StopBrokenLog(context, BlocksHeader);
        return std::nullopt;
    }
    window.AddLine("");
    window.AddLine(BlocksHeader);
    const int positions = disk.Sides * disk.Tracks;
    StartTrackProgress(window, positions);
    context.SectorIds.assign(positions, {});
    context.SectorSizes.assign(positions, {});
    context.Result.Disk.Begin(DskFileName(context.FileName), FormatNameOf(disk.Extended));
    log.Advance();

    ShiftedLine shifted;
    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            log.Advance();
            window.AddLine("");
            RecordRebuiltTrack(context, t, s, disk.Table[t][s].TrackSize);
            window.AddLine(TrackHeaderLine(t, s));
            log.Advance();
            auto& track = disk.Table[t][s];
            if (track.TrackSize == 0) {
                window.AddLine(Unformatted);
                log.Advance();
                continue;
            }
            if (!ReadTrack(context, log, disk.Extended, track, TrackPosition(t, s, disk.Sides),
                           shifted))
                return std::nullopt;
        }
    }
    return disk;
}

// The image as a sequence of overlapping writes, last one winning: a size table
// longer than its block, a sector list longer than its block and data longer
// than its track all overlap what follows. Pages that hold only zeros are not
// kept, so a short dump costs no memory however large the sizes in the log.
class ImageCanvas {
  public:
    void Write(std::uint64_t position, const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const std::uint64_t index = position / PageSize;
            const std::size_t offset = static_cast<std::size_t>(position % PageSize);
            const std::size_t piece = std::min(count, PageSize - offset);
            auto page = pages_.find(index);
            const bool allZero =
                std::all_of(bytes, bytes + piece, [](std::uint8_t b) { return b == 0; });
            if (page == pages_.end() && !allZero) page = pages_.emplace(index, Page{}).first;
            if (page != pages_.end()) std::memcpy(page->second.data() + offset, bytes, piece);
            position += piece;
            bytes += piece;
            count -= piece;
        }
        end_ = std::max(end_, position);
    }

    void WriteZeros(std::uint64_t position, std::uint64_t count) {
        if (count == 0) return;
        const std::uint64_t last = position + count;
        for (auto page = pages_.lower_bound(position / PageSize);
             page != pages_.end() && page->first * PageSize < last; ++page) {
            const std::uint64_t pageStart = page->first * PageSize;
            const std::uint64_t from = std::max(position, pageStart) - pageStart;
            const std::uint64_t to = std::min<std::uint64_t>(last - pageStart, PageSize);
            std::memset(page->second.data() + from, 0, static_cast<std::size_t>(to - from));
        }
        end_ = std::max(end_, last);
    }

    void WriteTo(common::SafeOutFile& TargetStream) const {
        std::uint64_t done = 0;
        for (const auto& [index, bytes] : pages_) {
            const std::uint64_t start = index * PageSize;
            TargetStream.WriteZeros(start - done);
            const std::uint64_t count = std::min<std::uint64_t>(PageSize, end_ - start);
            TargetStream.Write(bytes.data(), static_cast<std::size_t>(count));
            done = start + count;
        }
        TargetStream.WriteZeros(end_ - done);
    }

  private:
    static constexpr std::size_t PageSize = 1024;
    using Page = std::array<std::uint8_t, PageSize>;
    std::map<std::uint64_t, Page> pages_;
    std::uint64_t end_ = 0;
};

// Where each track position's block begins: behind the Disk Information Block,
// each track after the sizes of those before it (an unformatted one takes none).
std::vector<std::uint64_t> BlockStarts(const TDSKDisk& disk) {
    std::vector<std::uint64_t> starts;
    std::uint64_t position = DiskInfoSize;
    for (const auto& sides : disk.Table) {
        for (const auto& track : sides) {
            starts.push_back(position);
            position += track.TrackSize;
        }
    }
    return starts;
}

std::uint64_t DataSize(const std::vector<std::int32_t>& sizes) {
    std::uint64_t total = 0;
    for (const auto size : sizes) total += static_cast<std::uint64_t>(std::max(size, 0));
    return total;
}

// The image's size, up to the last byte the put steps below write: known from
// the log alone, before the dump is read or the image created.
std::uint64_t ImageSize(const DropContext& context, const TDSKDisk& disk,
                        const std::vector<std::uint64_t>& starts) {
    std::uint64_t end = EncodeDiskInfo(disk).size();
    std::size_t g = 0;
    for (const auto& sides : disk.Table) {
        for (const auto& track : sides) {
            if (track.TrackSize != 0)
                end = std::max(end, starts[g] + EncodeTrackInfo(track, disk.Extended).size());
            if (!context.SectorSizes[g].empty())
                end = std::max(end, starts[g] + TrackInfoSize + DataSize(context.SectorSizes[g]));
            ++g;
        }
    }
    return end;
}

void PutTrackInformation(ImageCanvas& image, const TDSKDisk& disk,
                         const std::vector<std::uint64_t>& starts) {
    std::size_t g = 0;
    for (const auto& sides : disk.Table) {
        for (const auto& track : sides) {
            if (track.TrackSize != 0) {
                const auto block = EncodeTrackInfo(track, disk.Extended);
                image.Write(starts[g], block.data(), block.size());
            }
            ++g;
        }
    }
}

void PutSectorData(DropContext& context, ImageCanvas& image,
                   const std::vector<std::uint64_t>& starts, common::InFile& SourceStream) {
    for (std::size_t g = 0; g < context.SectorIds.size(); ++g) {
        const auto& sizes = context.SectorSizes[g];
        // Rows hold what the dump supplies; the rest of each row is zeros.
        std::vector<std::vector<std::uint8_t>> rows(sizes.size());
        for (const auto j : DumpOrder(context.SectorIds[g])) {
            const std::int64_t left = SourceStream.Size() - SourceStream.Position();
            rows[j].resize(static_cast<std::size_t>(
                std::clamp<std::int64_t>(std::min<std::int64_t>(sizes[j], left), 0, INT32_MAX)));
            rows[j].resize(SourceStream.Read(rows[j].data(), rows[j].size()));
        }
        std::uint64_t at = starts[g] + TrackInfoSize;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            image.Write(at, rows[j].data(), rows[j].size());
            const std::uint64_t size = static_cast<std::uint64_t>(std::max(sizes[j], 0));
            image.WriteZeros(at + rows[j].size(), size - rows[j].size());
            at += size;
        }
    }
}

} // namespace

void RebuildImage(DropContext& context) {
    const auto disk = ReadLog(context);
    if (!disk) return;
    const std::string dumpName = DumpFileName(context.FileName);
    const auto starts = BlockStarts(*disk);
    if (!RebuiltImageFits(context, dumpName, ImageSize(context, *disk, starts))) return;

    ImageCanvas image;
    {
        // Never through a link, whose file would land in the image.
        common::InFile SourceStream(dumpName, common::Links::Refuse);
        common::SafeOutFile TargetStream(DskFileName(context.FileName),
                                         {context.FileName, dumpName});
        const auto diskInfo = EncodeDiskInfo(*disk);
        image.Write(0, diskInfo.data(), diskInfo.size());
        PutTrackInformation(image, *disk, starts);
        PutSectorData(context, image, starts, SourceStream);
        image.WriteTo(TargetStream);
        FinishRebuild(context, TargetStream, RecoveredLine, SavedAsLabel);
    }
}

} // namespace sectorscope::dsk
