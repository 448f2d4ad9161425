#include "td0_analysis.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cyrillic.h"
#include "lzhuf.h"
#include "lzw.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"
#include "td0_lines.h"
#include "td0_model.h"

namespace sectorscope::teledisk {

namespace {

// The decoder's input: the image file from just after its header, in memory.
struct ReadSourceBytes {
    const std::uint8_t* Next;
    const std::uint8_t* End;

    void operator()(std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual) {
        const auto left = static_cast<std::size_t>(End - Next);
        Actual = Count < left ? Count : static_cast<std::uint16_t>(left);
        std::copy_n(Next, Actual, Buffer);
        Next += Actual;
    }
};

// Decoding went past the bound of the data area.
struct UnpackedTooLarge {};

// The decoder's output: the data area in memory, grown a block at a time up
// to its bound.
class WriteBodyBytes {
  public:
    WriteBodyBytes(MemoryStream& BodyStream, std::size_t limit)
        : bytes_(BodyStream.Bytes()), limit_(limit) {
        bytes_.clear();
        next_ = end_ = bytes_.data();
    }

    void operator()(const std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual) {
        Actual = Count;
        if (static_cast<std::size_t>(end_ - next_) < Count) Grow(Count);
        next_ = std::copy_n(Buffer, Count, next_);
    }
    // Drops the unwritten rest of the last block.
    void Finish() { bytes_.resize(static_cast<std::size_t>(next_ - bytes_.data())); }

  private:
    // Within the room reserved beforehand the vector never moves, and is made
    // longer a block at a time, so that pages are touched only as they are
    // filled; past it, it grows by half. It never grows past the bound: the
    // bytes that would are not decoded (UnpackedTooLarge).
    [[gnu::noinline]] void Grow(std::size_t count) {
        constexpr std::size_t Block = std::size_t{1} << 16;
        const std::size_t written = static_cast<std::size_t>(next_ - bytes_.data());
        if (limit_ - written < count) throw UnpackedTooLarge{};
        const bool roomLeft = bytes_.capacity() - written >= std::max(count, Block);
        const std::size_t wanted = std::max({count, roomLeft ? Block : written / 2, Block});
        try {
            bytes_.resize(written + std::min(wanted, limit_ - written));
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Stream write error");
        } catch (const std::length_error&) {
            throw std::runtime_error("Stream write error");
        }
        next_ = bytes_.data() + written;
        end_ = bytes_.data() + bytes_.size();
    }

    std::vector<std::uint8_t>& bytes_;
    std::size_t limit_;
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// The packed file from just after its header, as it is.
void ReadRest(common::InFile& SourceStream, std::vector<std::uint8_t>& bytes) {
    bytes.resize(static_cast<std::size_t>(SourceStream.Size() - HeaderSize));
    bytes.resize(SourceStream.Read(bytes.data(), bytes.size()));
}

// Room for `wanted` bytes of the data area from the start (up to 1 GiB), where
// pages never written take no memory; without it, it grows as it is filled.
void ReserveBody(MemoryStream& BodyStream, std::size_t wanted) {
    try {
        BodyStream.Bytes().reserve(std::min<std::size_t>(wanted, std::size_t{1} << 30));
    } catch (const std::bad_alloc&) {
    }
}

// The packed source is read in one go and decoded from memory. A growing
// buffer that moves holds its bytes twice; LZHUF yields at most 60 bytes for
// 10 bits of input, so the data area gets that room from the start. False when
// the data area would pass `limit`.
bool DecodeLzh(common::InFile& SourceStream, MemoryStream& BodyStream, std::size_t limit) {
    std::vector<std::uint8_t> packed;
    ReadRest(SourceStream, packed);
    ReserveBody(BodyStream, std::min(packed.size() * 48 + 64, limit));
    WriteBodyBytes body(BodyStream, limit);
    try {
        LzhDecode(ReadSourceBytes{packed.data(), packed.data() + packed.size()}, body);
    } catch (const UnpackedTooLarge&) {
        return false;
    }
    body.Finish();
    return true;
}

// Damaged LZW ends the data area where the damage begins; the track walk then
// shows how far the data go. Memory running out fails as for LZHUF. Three bytes
// hold two codes, each of which stands for at most 4096 bytes.
bool DecodeLzw(common::InFile& SourceStream, MemoryStream& BodyStream, std::size_t limit) {
    std::vector<std::uint8_t> packed;
    ReadRest(SourceStream, packed);
    ReserveBody(BodyStream, std::min(packed.size() / 3 * 2 * lzw::TableSize + 64, limit));
    try {
        return LzwDecode(packed, BodyStream.Bytes(), limit) != LzwEnd::Limit;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Stream write error");
    }
}

// The expanded sector data in file order. A 7-byte block may stand for 128 KB,
// so keeping the bytes could take thousands of times the data area: only where
// each block lies is kept, and the dump expands the blocks again as it reads.
class SectorStream {
  public:
    // keeping: the blocks are kept for a dump.
    SectorStream(MemoryStream& body, bool keeping) : body_(body), keeping_(keeping) {}

    void Add(std::size_t blockPosition, std::int32_t sectorSize, std::int32_t produced) {
        if (keeping_ && produced > 0) blocks_.push_back({blockPosition, sectorSize, produced});
        length_ += static_cast<std::uint64_t>(produced);
    }
    std::uint64_t Length() const { return length_; }
    bool Keeping() const { return keeping_; }
    // No dump will be written: the blocks are let go, the length still counts.
    void Forget() {
        keeping_ = false;
        std::vector<Block>().swap(blocks_);
    }

    // Complete reads from the start, continuing where the last one ended.
    void Read(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (offset_ == current_.size()) {
                if (next_ == blocks_.size())
                    body_.Fail("the sector data is shorter than the sector sizes");
                const Block& block = blocks_[next_++];
                const auto produced = static_cast<std::size_t>(block.Produced);
                if (produced <= count) {
                    // The usual case, a block per sector: expanded in place.
                    Expand(block, out);
                    out += produced;
                    count -= produced;
                    continue;
                }
                current_.resize(produced);
                Expand(block, current_.data());
                offset_ = 0;
            }
            const std::size_t take = std::min(count, current_.size() - offset_);
            std::copy_n(current_.data() + offset_, take, out);
            offset_ += take;
            out += take;
            count -= take;
        }
    }

  private:
    struct Block {
        std::size_t Position;
        std::int32_t SectorSize;
        std::int32_t Produced;
    };

    // Writes the block's Produced bytes, which the walk counted from the same bytes.
    void Expand(const Block& block, std::uint8_t* out) {
        std::uint8_t* const end = out + block.Produced;
        body_.Seek(block.Position);
        ExpandDataBlock(
            body_, block.SectorSize,
            [&](const std::uint8_t* data, std::size_t count) {
                const auto room = static_cast<std::size_t>(end - out);
                out = std::copy_n(data, std::min(count, room), out);
            },
            [] {});
    }

    MemoryStream& body_;
    bool keeping_;
    std::vector<Block> blocks_;
    std::uint64_t length_ = 0;
    std::size_t next_ = 0;
    std::vector<std::uint8_t> current_; // a block that a read needs only part of
    std::size_t offset_ = 0;
};

// The sums are 32-bit as the report prints them; they wrap rather than overflow.
void AddWrapping(std::int32_t& sum, std::int64_t value) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                    static_cast<std::uint32_t>(value));
}

// Signature, header lines and checksum; none when the analysis stopped.
std::optional<TTD0Header> ReadHeader(DropContext& context, common::InFile& SourceStream) {
    WindowOps& window = context.Window;
    TTD0Header header;
    SourceStream.ReadExact(header.Bytes.data(), HeaderSize);
    if (!Recognise(header.Bytes)) {
        StopAnalysis(context, SignatureWrongLine);
        return std::nullopt;
    }
    for (const auto& line : HeaderLines(header)) window.AddLine(line);
    context.Result.Sides = header.Heads();
    if (!header.CrcMatches()) {
        StopAnalysis(context, HeaderCrcWrongLine);
        return std::nullopt;
    }
    window.AddLine(HeaderCrcOkLine);
    window.AddLine("");
    return header;
}

// The one place where the data area behind the header is made readable: the
// file itself, read in blocks, or decoded into memory by the method the
// header's version names, up to the bound of what any disk holds. False when
// decoding passed that bound (the analysis has stopped).
bool ReadDataArea(DropContext& context, std::unique_ptr<common::InFile> SourceStream,
                  const TTD0Header& header, MemoryStream& BodyStream) {
    if (header.Plain()) {
        BodyStream.UseFile(std::move(SourceStream), static_cast<std::int64_t>(HeaderSize));
        return true;
    }
    const bool lzw = header.LzwPacked();
    context.Window.AddLine(lzw ? LzwDepackingLine : LzssDepackingLine);
    const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(
        OutputLimit(SourceStream->Size()), std::numeric_limits<std::size_t>::max()));
    if (!(lzw ? DecodeLzw : DecodeLzh)(*SourceStream, BodyStream, limit)) {
        std::vector<std::uint8_t>().swap(BodyStream.Bytes());
        StopAnalysis(context, UnpackedTooLargeLine);
        return false;
    }
    context.Window.AddLine(lzw ? LzwDepackedLine : LzssDepackedLine);
    context.Window.AddLine("");
    return true;
}

void AddComment(DropContext& context, MemoryStream& BodyStream) {
    const auto comment = TTD0CommentHeader::From(BodyStream.ReadExact(CommentHeaderSize));
    context.Window.AddLine(CommentDateLine(comment));
    context.Window.AddLine(CommentLine);
    std::string text;
    const std::size_t end = BodyStream.Position() + comment.Length;
    while (BodyStream.Position() < end) {
        const std::uint8_t byte = BodyStream.ReadByte();
        if (byte == 0)
            text += "\r\n";
        else
            text += static_cast<char>(byte);
    }
    // The disk keeps the image's own bytes, without the break a last zero byte makes.
    std::string kept = text;
    while (kept.ends_with("\r\n")) kept.resize(kept.size() - 2);
    context.Result.Disk.SetComment(std::move(kept));
    DosCyrillicToUtf8(text);
    context.Window.AddLine(text);
    context.Window.AddLine("");
}

// Both sums as the report shows them, and the exact claimed size beside them.
struct DataSizes {
    std::int32_t Expected = 0;
    std::int32_t Real = 0;
    std::uint64_t ExactExpected = 0;
    // A dump would have to match the claimed size and stay within this.
    std::uint64_t DumpLimit = 0;
};

// Sectors claiming more than a dump may hold: what the dump would need is let
// go, so that millions of sectors cost no memory for a dump never written.
void ForgetDumpData(DropContext& context, SectorStream& sectors) {
    sectors.Forget();
    std::vector<std::vector<std::uint8_t>>().swap(context.SectorIds);
    std::vector<std::vector<std::int32_t>>().swap(context.SectorSizes);
}

// R = 0x65 ends the track's sector list, except where the file shows it does
// not: a record the sector count says is not the last, whose next four bytes
// are neither a track record with a matching checksum nor the end record, is an
// ordinary sector (sound images of some disks number a sector 0x65).
bool EndsSectorList(MemoryStream& BodyStream, const TTD0Track& track, int record,
                    const TTD0Sector& sector) {
    if (!sector.EndsTrack()) return false;
    if (record + 1 >= track.SecCount()) return true;
    const std::size_t at = BodyStream.Position();
    TTD0Track next;
    const bool whole = BodyStream.TryRead(next.Bytes.data(), TrackRecordSize);
    BodyStream.Seek(at);
    return !whole || next.IsEnd() || next.CrcMatches();
}

// One track's sectors; false when the data area ended inside an item.
bool WalkSectors(DropContext& context, MemoryStream& BodyStream, const TTD0Track& track,
                 SectorStream& sectors, DataSizes& sizes) {
    WindowOps& window = context.Window;
    const auto mismatch = [&context] { Warn(context, LengthMismatchMessage); };
    std::int64_t met = 0;
    bool whole = true;
    bool rowOpen = false;
    for (int record = 0; record < track.SecCount(); ++record) {
        std::uint8_t bytes[SectorRecordSize];
        if (!BodyStream.TryRead(bytes, SectorRecordSize)) {
            whole = false;
            break;
        }
        const auto sector = TTD0Sector::From(bytes);
        if (EndsSectorList(BodyStream, track, record, sector)) break;
        ++met;
        RecordSector(context, sector, BodyStream.Position());
        if (!sector.HasData()) continue;
        window.AddLine(SectorLine(sector));
        AddWrapping(sizes.Expected, sector.Size());
        sizes.ExactExpected += static_cast<std::uint64_t>(sector.Size());
        if (sectors.Keeping() && sizes.ExactExpected > sizes.DumpLimit)
            ForgetDumpData(context, sectors);
        if (sectors.Keeping()) {
            // A track without data sectors adds nothing to the dump: no row.
            if (!rowOpen) {
                context.SectorIds.emplace_back();
                context.SectorSizes.emplace_back();
                rowOpen = true;
            }
            context.SectorIds.back().push_back(sector.R);
            context.SectorSizes.back().push_back(sector.Size());
        }
        const std::size_t blockPosition = BodyStream.Position();
        DiskModel& disk = context.Result.Disk;
        const auto expanded =
            disk.HasData()
                ? ExpandDataBlock(
                      BodyStream, sector.Size(),
                      [&](const std::uint8_t* d, std::size_t n) { disk.AppendLastData(d, n); },
                      mismatch)
                : ExpandDataBlock(BodyStream, sector.Size(), CountOnly{}, mismatch);
        AddWrapping(sizes.Real, expanded.Produced);
        RecordExpanded(context, expanded.Produced);
        sectors.Add(blockPosition, sector.Size(), expanded.Produced);
        if (expanded.CutShort) {
            whole = false;
            break;
        }
    }
    CountTrack(context, met);
    return whole;
}

// The track records up to the end record; false when a track's checksum
// stopped the analysis. An item cut short by the end of the data area ends the
// walk like the end record.
bool WalkTracks(DropContext& context, MemoryStream& BodyStream, SectorStream& sectors,
                DataSizes& sizes) {
    WindowOps& window = context.Window;
    BulkUpdate bulk(window);
    window.SetProgressPosition(0);
    window.SetProgressMin(static_cast<std::int32_t>(BodyStream.Position()));
    window.SetProgressMax(static_cast<std::int32_t>(BodyStream.Size()) - 1);
    window.ShowProgress();

    bool walking = true;
    while (walking && BodyStream.Position() < BodyStream.Size()) {
        TTD0Track track;
        if (!BodyStream.TryRead(track.Bytes.data(), TrackRecordSize) || track.IsEnd()) break;
        if (!track.CrcMatches()) {
            bulk.End();
            StopAnalysis(context, TrackCrcWrongLine);
            return false;
        }
        RecordTrack(context, track, BodyStream.Position() - TrackRecordSize);
        window.AddLine(TrackLine(track));
        context.Result.Tracks = std::max<std::int64_t>(context.Result.Tracks.value_or(0),
                                                       std::int64_t{track.Cyl()} + 1);
        window.AddLine("");
        window.SetProgressPosition(static_cast<std::int32_t>(BodyStream.Position()));
        window.AddLine(SectorsLine);
        walking = WalkSectors(context, BodyStream, track, sectors, sizes);
        window.AddLine("");
    }
    return true;
}

// Each track's data are read in one go and written sector by sector in dump order.
void WriteDump(DropContext& context, SectorStream& sectors, common::SafeOutFile& TargetStream) {
    WriteTracksInDumpOrder(
        context.SectorIds, context.SectorSizes,
        [&](std::uint8_t* out, std::size_t count) { sectors.Read(out, count); }, TargetStream);
}

} // namespace

} // namespace sectorscope::teledisk

namespace sectorscope {

using namespace teledisk;

void AnalyzeTD0(DropContext& context) {
    WindowOps& window = context.Window;
    if (!BeginKnownImage(context, static_cast<std::int64_t>(HeaderSize), DetectedLine, FormatName))
        return;

    MemoryStream BodyStream(context.FileName);
    std::optional<TTD0Header> header;
    {
        auto SourceStream = std::make_unique<common::InFile>(context.FileName);
        header = ReadHeader(context, *SourceStream);
        if (!header || !ReadDataArea(context, std::move(SourceStream), *header, BodyStream)) return;
    }
    if (header->HasComment()) AddComment(context, BodyStream);

    window.AddLine(TracksLine);
    BeginModel(context, *header);
    // Most disks' data take about as many bytes as the data area that holds them.
    context.Result.Disk.StartAppendedData(BodyStream.Size() - BodyStream.Position());
    SectorStream sectors(BodyStream, context.DumpWanted);
    DataSizes sizes;
    sizes.DumpLimit = OutputLimit(common::FileSize(context.FileName));
    if (!WalkTracks(context, BodyStream, sectors, sizes)) return;

    window.AddLine(std::string(ExpectedSizeLabel) + Hex8(sizes.Expected));
    window.AddLine(std::string(RealSizeLabel) + Hex8(sizes.Real));
    // The report compares the 32-bit sums; the dump also needs the exact ones to agree,
    // or wrapped sums could pass off gigabytes of expanded blocks as a match.
    const bool equal = sizes.Expected == sizes.Real;
    AddSizesVerdict(context, sizes.Expected, sizes.Real, equal);
    bool dumpAllowed = equal && sizes.ExactExpected == sectors.Length();
    if (dumpAllowed && context.DumpWanted && sectors.Length() > sizes.DumpLimit) {
        SayOutputNotWritten(context, DumpTooLarge);
        dumpAllowed = false;
    }
    FinishAnalysis(context, dumpAllowed, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, sectors, TargetStream);
    });
}

} // namespace sectorscope
