#include <algorithm>
#include <cstring>
#include <map>

#include "common/file_layer.h"
#include "dsk_analysis.h"
#include "dsk_format.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::dsk {

namespace {

constexpr std::string_view LogBroken = "Error in log! Process stopped!";
constexpr std::size_t Rest = std::string::npos;

// Where a label is missing its position counts as 0, so the value starts at the
// label's length counted from 1.
std::string After(const std::string& line, std::string_view label, std::size_t count) {
    const auto found = line.find(label);
    const std::size_t start = found == std::string::npos ? label.size() - 1 : found + label.size();
    if (start >= line.size()) return {};
    return line.substr(start, count);
}

// The log lacks a line the rebuild needs.
void StopBrokenLog(DropContext& context) {
    Stop(context, {LogBroken});
}

bool Holds(const std::string& line, std::string_view text) {
    return line.find(text) != std::string::npos;
}

// The log walked line by line; reading past its end is the context's LogError.
class LogReader {
  public:
    explicit LogReader(DropContext& context) : context_(context) {}
    const std::string& Line() const { return context_.CurrentLogLine(); }
    void Advance() { ++context_.LogLineIndex; }
    void MoveTo(std::int32_t index) { context_.LogLineIndex = index; }

  private:
    DropContext& context_;
};

template <std::size_t Size>
void PutText(std::array<std::uint8_t, Size>& buffer, const std::string& text) {
    buffer.fill(0);
    std::memcpy(buffer.data(), text.data(), std::min(Size, text.size()));
}

// A text that runs on over lines up to the line holding `stop`, joined with CR LF.
template <std::size_t Size>
void ReadJoined(LogReader& log, std::array<std::uint8_t, Size>& buffer, std::string text,
                std::string_view stop) {
    for (;;) {
        PutText(buffer, text);
        log.Advance();
        if (Holds(log.Line(), stop)) return;
        text = TextUpToZero(buffer.data(), Size) + "\r\n" + log.Line();
    }
}

struct RebuiltDisk {
    bool Extended = false;
    std::array<std::uint8_t, SignatureSize> Signature{};
    std::array<std::uint8_t, CreatorSize> Creator{};
    std::uint8_t Tracks = 0;
    std::uint8_t Sides = 0;
    std::uint16_t TrackSize = 0;
    TrackTable Table;
};

std::uint8_t ByteAfter(const std::string& line, std::string_view label) {
    return static_cast<std::uint8_t>(HexToInt(After(line, label, 2)));
}

// Reads the byte behind `label`, echoes it as the analysis wrote it, and moves on.
std::uint8_t EchoByte(LogReader& log, WindowOps& window, std::string_view label) {
    const std::uint8_t value = ByteAfter(log.Line(), label);
    window.AddLine(std::string(label) + Hex2(value));
    log.Advance();
    return value;
}

// Takes the code whose text the line is; an unknown line leaves `code` as it was.
void EchoCode(LogReader& log, WindowOps& window, std::uint8_t count,
              std::string_view (*textOf)(std::uint8_t), std::uint8_t& code) {
    for (std::uint8_t candidate = 0; candidate < count; ++candidate) {
        if (log.Line() == textOf(candidate)) {
            code = candidate;
            window.AddLine(textOf(candidate));
            break;
        }
    }
    log.Advance();
}

bool ReadTrack(DropContext& context, LogReader& log, bool extended, TDSKTrack& track, int g) {
    WindowOps& window = context.Window;
    if (log.Line() != TrackSignatureOk) {
        window.AddLine(WrongTrackSignature);
        StopBrokenLog(context);
        return false;
    }
    window.AddLine(TrackSignatureOk);
    std::memcpy(track.Signature.data(), TrackSignature.data(), TrackSignatureSize);
    context.TrackIndex = g;
    window.SetProgressPosition(g);
    log.Advance();

    track.TrackNo = EchoByte(log, window, "TrkNo: #");
    track.SideNo = EchoByte(log, window, "SideNo: #");
    if (extended) {
        EchoCode(log, window, DataRateCount, DataRateText, track.DataRate);
        EchoCode(log, window, RecModeCount, RecModeText, track.RecMode);
    }
    track.SizeCode = SizeCodeOf(HexToInt(After(log.Line(), "SecSize: #", 8)));
    window.AddLine("SecSize: #" + Hex8(SectorSize(track.SizeCode)));
    log.Advance();
    track.SectorCount = EchoByte(log, window, "SecNo: #");
    context.SectorIds[g].clear();
    context.SectorSizes[g].clear();
    track.Gap3 = EchoByte(log, window, "GAP#3 length: #");
    track.Filler = EchoByte(log, window, "Filler: #");
    if (log.Line() != SectorsInfo) {
        StopBrokenLog(context);
        return false;
    }
    window.AddLine(SectorsInfo);
    log.Advance();

    track.Sectors.assign(track.SectorCount, TDSKSector{});
    for (auto& sector : track.Sectors) {
        const std::string& line = log.Line();
        sector.C = ByteAfter(line, "C-#");
        sector.H = ByteAfter(line, " H-#");
        sector.R = ByteAfter(line, " Id-#");
        context.SectorIds[g].push_back(sector.R);
        const std::int32_t size = HexToInt(After(line, " Len-#", 4));
        context.SectorSizes[g].push_back(size);
        sector.N = SizeCodeOf(size);
        sector.ST1 = static_cast<std::uint8_t>(BinToInt(After(line, " ST1-", 8)));
        sector.ST2 = static_cast<std::uint8_t>(BinToInt(After(line, " ST2-", 8)));
        if (extended)
            sector.RealLen = static_cast<std::uint16_t>(HexToInt(After(line, " RealLen-#", 4)));
        window.AddLine(SectorLine(sector, extended));
        log.Advance();
    }
    return true;
}

// Reads every value back from the log; false when a structural line is missing.
bool ReadLog(DropContext& context, RebuiltDisk& disk) {
    WindowOps& window = context.Window;
    LogReader log(context);
    context.SectorIds.clear();
    context.SectorSizes.clear();
    disk.Extended = context.LogLine(1) == "Extended DSK file detected.";
    if (disk.Extended) window.AddLine("Extended DSK file detected.");

    log.MoveTo(3);
    ReadJoined(log, disk.Signature, After(log.Line(), "Signature: ", Rest), "Creator: ");
    window.AddLine("");
    window.AddLine("Signature:=" + TextUpToZero(disk.Signature.data(), SignatureSize));
    ReadJoined(log, disk.Creator, After(log.Line(), "Creator: ", Rest), "Number of Tracks: #");
    window.AddLine("Creator:=" + TextUpToZero(disk.Creator.data(), CreatorSize));

    disk.Tracks = static_cast<std::uint8_t>(HexToInt(After(log.Line(), "Number of Tracks: #", 2)));
    window.AddLine("Number of Tracks: #" + Hex2(disk.Tracks));
    log.Advance();
    disk.Sides = static_cast<std::uint8_t>(HexToInt(After(log.Line(), "Number of Sides: #", Rest)));
    window.AddLine("Number of Sides: #" + Hex2(disk.Sides));
    log.Advance();

    disk.Table = MakeTrackTable(disk.Tracks, disk.Sides);
    if (disk.Extended) {
        log.Advance();
        if (log.Line() != SizeTableHeader) {
            StopBrokenLog(context);
            return false;
        }
        window.AddLine("");
        window.AddLine(SizeTableHeader);
        log.Advance();
        for (int t = 0; t < disk.Tracks; ++t) {
            for (int s = 0; s < disk.Sides; ++s) {
                const std::string& line = log.Line();
                auto& track = disk.Table[t][s];
                track.TrackSize = Holds(line, UnformattedSuffix)
                                      ? 0
                                      : static_cast<std::uint16_t>(HexToInt(
                                            line.size() > 14 ? line.substr(14, 4) : std::string()));
                window.AddLine(SizeTableLine(t, s, track.TrackSize));
                log.Advance();
            }
        }
        log.Advance();
    } else {
        disk.TrackSize =
            static_cast<std::uint16_t>(HexToInt(After(log.Line(), "Size of a Track: #", 4)));
        window.AddLine("Size of a Track: #" + Hex4(disk.TrackSize) + std::string(TrackSizeSuffix));
        for (auto& sides : disk.Table)
            for (auto& track : sides) track.TrackSize = disk.TrackSize;
        log.Advance();
        log.Advance();
    }

    if (log.Line() != BlocksHeader) {
        StopBrokenLog(context);
        return false;
    }
    window.AddLine("");
    window.AddLine(BlocksHeader);
    const int positions = disk.Sides * disk.Tracks;
    StartTrackProgress(window, positions);
    context.SectorIds.assign(positions, {});
    context.SectorSizes.assign(positions, {});
    log.Advance();

    for (int t = 0; t < disk.Tracks; ++t) {
        for (int s = 0; s < disk.Sides; ++s) {
            log.Advance();
            window.AddLine("");
            window.AddLine(TrackHeaderLine(t, s));
            log.Advance();
            auto& track = disk.Table[t][s];
            if (track.TrackSize == 0) {
                window.AddLine(Unformatted);
                log.Advance();
                continue;
            }
            if (!ReadTrack(context, log, disk.Extended, track, TrackPosition(t, s, disk.Sides)))
                return false;
        }
    }
    return true;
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

void PutDiskInformation(ImageCanvas& image, const RebuiltDisk& disk) {
    const std::size_t entries = disk.Extended ? std::size_t{disk.Tracks} * disk.Sides : 0;
    std::vector<std::uint8_t> block(std::max<std::size_t>(DiskInfoSize, SizeTableOffset + entries));
    std::memcpy(block.data(), disk.Signature.data(), SignatureSize);
    std::memcpy(block.data() + SignatureSize, disk.Creator.data(), CreatorSize);
    block[0x30] = disk.Tracks;
    block[0x31] = disk.Sides;
    if (disk.Extended) {
        std::size_t at = SizeTableOffset;
        for (const auto& sides : disk.Table)
            for (const auto& track : sides)
                block[at++] = static_cast<std::uint8_t>(track.TrackSize >> 8);
    } else {
        block[0x32] = static_cast<std::uint8_t>(disk.TrackSize);
        block[0x33] = static_cast<std::uint8_t>(disk.TrackSize >> 8);
    }
    image.Write(0, block.data(), block.size());
}

void PutTrackInformation(ImageCanvas& image, const RebuiltDisk& disk) {
    std::uint64_t position = DiskInfoSize;
    for (const auto& sides : disk.Table) {
        for (const auto& track : sides) {
            if (track.TrackSize == 0) continue;
            std::vector<std::uint8_t> block(std::max<std::size_t>(
                TrackInfoSize, SectorListOffset + SectorEntrySize * track.Sectors.size()));
            std::memcpy(block.data(), track.Signature.data(), TrackSignatureSize);
            block[0x10] = track.TrackNo;
            block[0x11] = track.SideNo;
            if (disk.Extended) {
                block[0x12] = track.DataRate;
                block[0x13] = track.RecMode;
            }
            block[0x14] = track.SizeCode;
            block[0x15] = track.SectorCount;
            block[0x16] = track.Gap3;
            block[0x17] = track.Filler;
            std::size_t at = SectorListOffset;
            for (const auto& sector : track.Sectors) {
                const std::uint8_t entry[8] = {
                    sector.C,
                    sector.H,
                    sector.R,
                    sector.N,
                    sector.ST1,
                    sector.ST2,
                    static_cast<std::uint8_t>(disk.Extended ? sector.RealLen : 0),
                    static_cast<std::uint8_t>(disk.Extended ? sector.RealLen >> 8 : 0)};
                std::memcpy(block.data() + at, entry, sizeof entry);
                at += sizeof entry;
            }
            image.Write(position, block.data(), block.size());
            position += track.TrackSize;
        }
    }
}

void PutSectorData(DropContext& context, ImageCanvas& image, const RebuiltDisk& disk,
                   common::InFile& SourceStream) {
    const int sides = std::max<int>(disk.Sides, 1);
    std::uint64_t position = DiskInfoSize + TrackInfoSize;
    for (std::size_t g = 0; g < context.SectorIds.size(); ++g) {
        const auto& sizes = context.SectorSizes[g];
        // Rows hold what the dump supplies; the rest of each row is zeros.
        auto& rows = context.SectorData;
        rows.assign(sizes.size(), {});
        for (const auto j : DumpOrder(context.SectorIds[g])) {
            const std::int64_t left = SourceStream.Size() - SourceStream.Position();
            rows[j].resize(static_cast<std::size_t>(
                std::clamp<std::int64_t>(std::min<std::int64_t>(sizes[j], left), 0, INT32_MAX)));
            rows[j].resize(SourceStream.Read(rows[j].data(), rows[j].size()));
        }
        std::uint64_t at = position;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            image.Write(at, rows[j].data(), rows[j].size());
            const std::uint64_t size = static_cast<std::uint64_t>(std::max(sizes[j], 0));
            image.WriteZeros(at + rows[j].size(), size - rows[j].size());
            at += size;
        }
        position += disk.Table[g / sides][g % sides].TrackSize;
    }
    context.SectorData.clear();
}

} // namespace

void RebuildImage(DropContext& context) {
    RebuiltDisk disk;
    if (!ReadLog(context, disk)) return;

    ImageCanvas image;
    {
        const std::string dumpName = DumpFileName(context.FileName);
        common::InFile SourceStream(dumpName);
        common::SafeOutFile TargetStream(DskFileName(context.FileName),
                                         {context.FileName, dumpName});
        PutDiskInformation(image, disk);
        PutTrackInformation(image, disk);
        PutSectorData(context, image, disk, SourceStream);
        image.WriteTo(TargetStream);
        TargetStream.Commit();
    }
    context.Window.AddLine("DSK file recovering complete!");
    context.Window.AddLine("");
    context.Window.AddLine("DSK file saved as: \r\n" + DskFileName(context.FileName));
}

} // namespace sectorscope::dsk
