#include "td0_analysis.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "cyrillic.h"
#include "lzhuf.h"
#include "lzw.h"
#include "sectorscope/report/analysis_frame.h"
#include "sectorscope/report/dump_order.h"
#include "sectorscope/report/number_text.h"
#include "td0_format.h"

namespace sectorscope {

void AnalyzeTD0(DropContext& context) {
    teledisk::AnalyzeImage(context);
}

namespace teledisk {

namespace {

// The decoder's input: the image file from just after its header.
struct ReadSourceBytes {
    common::InFile& SourceStream;

    void operator()(std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual) const {
        const std::int64_t position = SourceStream.Position();
        const std::int64_t size = SourceStream.Size();
        Actual = position + Count < size ? Count : static_cast<std::uint16_t>(size - position);
        SourceStream.ReadExact(Buffer, Actual);
    }
};

// The decoder's output: the data area in memory.
struct WriteBodyBytes {
    MemoryStream& BodyStream;

    void operator()(const std::uint8_t* Buffer, std::uint16_t Count, std::uint16_t& Actual) const {
        Actual = Count;
        try {
            auto& bytes = BodyStream.Bytes();
            if (Count == 1)
                bytes.push_back(*Buffer);
            else
                bytes.insert(bytes.end(), Buffer, Buffer + Count);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("Stream write error");
        }
    }
};

// Damaged LZW ends the data area where the damage begins; the track walk then
// shows how far the data go. Memory running out fails as for LZHUF.
void DecodeLzw(common::InFile& SourceStream, MemoryStream& BodyStream) {
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(SourceStream.Size() - HeaderSize));
    packed.resize(SourceStream.Read(packed.data(), packed.size()));
    try {
        LzwDecode(packed, BodyStream.Bytes());
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Stream write error");
    }
}

// The expanded sector data in file order. A 7-byte block may stand for 128 KB,
// so keeping the bytes could take thousands of times the data area: only where
// each block lies is kept, and the dump expands the blocks again as it reads.
class SectorStream {
  public:
    explicit SectorStream(MemoryStream& body) : body_(body) {}

    void Add(std::size_t blockPosition, std::int32_t sectorSize, std::int32_t produced) {
        if (produced > 0) blocks_.push_back({blockPosition, sectorSize});
        length_ += static_cast<std::uint64_t>(produced);
    }
    std::uint64_t Length() const { return length_; }

    // Complete reads from the start, continuing where the last one ended.
    void Read(std::vector<std::uint8_t>& row, std::size_t count) {
        row.clear();
        while (row.size() < count) {
            if (offset_ == current_.size()) {
                if (next_ == blocks_.size())
                    body_.Fail("the sector data is shorter than the sector sizes");
                ExpandNext();
                continue;
            }
            const std::size_t take = std::min(count - row.size(), current_.size() - offset_);
            row.insert(row.end(), current_.begin() + static_cast<std::ptrdiff_t>(offset_),
                       current_.begin() + static_cast<std::ptrdiff_t>(offset_ + take));
            offset_ += take;
        }
    }

  private:
    struct Block {
        std::size_t Position;
        std::int32_t SectorSize;
    };

    void ExpandNext() {
        const Block& block = blocks_[next_++];
        current_.clear();
        offset_ = 0;
        body_.Seek(block.Position);
        ExpandDataBlock(
            body_, block.SectorSize,
            [&](const std::uint8_t* data, std::size_t count) {
                current_.insert(current_.end(), data, data + count);
            },
            [] {});
    }

    MemoryStream& body_;
    std::vector<Block> blocks_;
    std::uint64_t length_ = 0;
    std::size_t next_ = 0;
    std::vector<std::uint8_t> current_;
    std::size_t offset_ = 0;
};

// The sums are 32-bit as the report prints them; they wrap rather than overflow.
void AddWrapping(std::int32_t& sum, std::int64_t value) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                    static_cast<std::uint32_t>(value));
}

std::string Dec2(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string DateText(const TTD0CommentHeader& comment) {
    return std::to_string(comment.Year + 1900) + "." + Dec2(comment.Month + 1) + "." +
           Dec2(comment.Day) + " " + Dec2(comment.Hour) + ":" + Dec2(comment.Minute) + ":" +
           Dec2(comment.Second);
}

std::string DriveTypeLine(std::uint8_t type) {
    switch (type) {
    case 1:
        return "DiskDrive Type - 360K.";
    case 2:
        return "DiskDrive Type - 1.2M.";
    case 3:
        return "DiskDrive Type - 720K.";
    case 4:
        return "DiskDrive Type - 1.44M.";
    default:
        return "DiskDrive Type - unknown.";
    }
}

void AddHeaderLines(WindowOps& window, const TTD0Header& header) {
    window.AddLine("Teledisk signature - OK!");
    window.AddLine(!header.Packed()     ? "LZSS pack - Off."
                   : header.LzwPacked() ? "LZW pack - On."
                                        : "LZSS pack - On.");
    window.AddLine("Volume Number - #" + Hex2(header.Volume()));
    window.AddLine("Volume Signature - #" + Hex2(header.VolumeSig()));
    window.AddLine(header.Version() == 21 ? "Teledisk Version - 2.11 - 2.16"
                                          : "Teledisk Version - unknown.");
    window.AddLine("Disk Density - #" + Hex2(header.Density()));
    window.AddLine(DriveTypeLine(header.DriveType()));
    window.AddLine(header.HasComment() ? "Comment - Present." : "Comment - Absent.");
    window.AddLine("DOS mode - #" + Hex2(header.DosMode()));
    window.AddLine("Heads num - #" + Hex2(header.Heads()));
}

void AddComment(DropContext& context, MemoryStream& BodyStream) {
    const auto comment = TTD0CommentHeader::From(BodyStream.ReadExact(CommentHeaderSize));
    context.Window.AddLine("Comment Date/Time - " + DateText(comment));
    context.Window.AddLine("Comment:");
    context.LineText.clear();
    const std::size_t end = BodyStream.Position() + comment.Length;
    while (BodyStream.Position() < end) {
        const std::uint8_t byte = BodyStream.ReadByte();
        if (byte == 0)
            context.LineText += "\r\n";
        else
            context.LineText += static_cast<char>(byte);
    }
    DosCyrillicToUtf8(context.LineText);
    context.Window.AddLine(context.LineText);
    context.Window.AddLine("");
}

std::string TrackLine(const TTD0Track& track) {
    return "C-#" + Hex2(track.Cyl()) + " H-#" + Hex2(track.Head()) + " SecNum-#" +
           Hex2(track.SecCount());
}

std::string SectorLine(const TTD0Sector& sector) {
    return "C-#" + Hex2(sector.C) + " H-#" + Hex2(sector.H) + " S-#" + Hex2(sector.R) +
           " SecLen-#" + Hex6(sector.Size()) + " Data Type: Real";
}

void WriteDump(DropContext& context, SectorStream& sectors, common::SafeOutFile& TargetStream) {
    for (std::size_t track = 0; track < context.SectorIds.size(); ++track) {
        auto& ids = context.SectorIds[track];
        const auto& sizes = context.SectorSizes[track];
        context.SectorData.assign(ids.size(), {});
        for (std::size_t i = 0; i < ids.size(); ++i)
            sectors.Read(context.SectorData[i], static_cast<std::size_t>(sizes[i]));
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
        common::FileSize(context.FileName) < static_cast<std::int64_t>(HeaderSize)) {
        StopAnalysis(context, context.FileName + " - Not found!");
        return;
    }
    BeginAnalysis(context);
    window.AddLine("Teledisk file detected.");
    window.AddLine("");

    MemoryStream BodyStream(context.FileName);
    TTD0Header header;
    {
        common::InFile SourceStream(context.FileName);
        SourceStream.ReadExact(header.Bytes.data(), HeaderSize);
        if (!header.Plain() && !header.Packed()) {
            StopAnalysis(context, "Not Teledisk Image file - Teledisk signature wrong!");
            return;
        }
        AddHeaderLines(window, header);
        if (!header.CrcMatches()) {
            StopAnalysis(context, "Attention! Header Checksum - Wrong!");
            return;
        }
        window.AddLine("Header Checksum - OK!");
        window.AddLine("");

        if (header.Plain()) {
            BodyStream.Bytes().resize(static_cast<std::size_t>(SourceStream.Size() - HeaderSize));
            BodyStream.Bytes().resize(
                SourceStream.Read(BodyStream.Bytes().data(), BodyStream.Bytes().size()));
        } else if (header.LzwPacked()) {
            window.AddLine("LZW depacking.");
            DecodeLzw(SourceStream, BodyStream);
        } else {
            window.AddLine("LZSS depacking.");
            LzhDecode(ReadSourceBytes{SourceStream}, WriteBodyBytes{BodyStream});
        }
    }
    BodyStream.Seek(0);
    if (header.Packed()) {
        window.AddLine(header.LzwPacked() ? "LZW depacking complete." : "LZSS depacking complete.");
        window.AddLine("");
    }

    if (header.HasComment()) AddComment(context, BodyStream);

    window.AddLine("Tracks analyze:");
    context.RealDataSize = 0;
    context.ExpectedDataSize = 0;
    std::uint64_t exactExpected = 0;
    SectorStream sectors(BodyStream);
    BulkUpdate bulk(window);
    window.SetProgressPosition(0);
    window.SetProgressMin(static_cast<std::int32_t>(BodyStream.Position()));
    window.SetProgressMax(static_cast<std::int32_t>(BodyStream.Size()) - 1);
    window.ShowProgress();

    const auto mismatch = [&window] {
        window.ShowMessage("Несовпадение длины данных и размера сектора");
    };
    const auto countOnly = [](const std::uint8_t*, std::size_t) {};
    // An item cut short by the end of the data area ends the walk like the end record.
    bool walking = true;
    while (walking && BodyStream.Position() < BodyStream.Size()) {
        TTD0Track track;
        if (!BodyStream.TryRead(track.Bytes.data(), TrackRecordSize) || track.IsEnd()) break;
        if (!track.CrcMatches()) {
            bulk.End();
            StopAnalysis(context, "Attention! Track Checksum - Wrong!");
            return;
        }
        window.AddLine(TrackLine(track));
        window.AddLine("");
        window.SetProgressPosition(static_cast<std::int32_t>(BodyStream.Position()));
        if (context.DumpWanted) {
            context.SectorIds.emplace_back();
            context.SectorSizes.emplace_back();
        }
        window.AddLine("Sectors analyze:");
        for (int record = 0; record < track.SecCount(); ++record) {
            std::uint8_t bytes[SectorRecordSize];
            if (!BodyStream.TryRead(bytes, SectorRecordSize)) {
                walking = false;
                break;
            }
            const auto sector = TTD0Sector::From(bytes);
            if (sector.EndsTrack()) break;
            if (!sector.HasData()) continue;
            window.AddLine(SectorLine(sector));
            AddWrapping(context.ExpectedDataSize, sector.Size());
            exactExpected += static_cast<std::uint64_t>(sector.Size());
            if (context.DumpWanted) {
                context.SectorIds.back().push_back(sector.R);
                context.SectorSizes.back().push_back(sector.Size());
            }
            const std::size_t blockPosition = BodyStream.Position();
            const auto expanded = ExpandDataBlock(BodyStream, sector.Size(), countOnly, mismatch);
            AddWrapping(context.RealDataSize, expanded.Produced);
            sectors.Add(blockPosition, sector.Size(), expanded.Produced);
            if (expanded.CutShort) {
                walking = false;
                break;
            }
        }
        window.AddLine("");
    }
    bulk.End();

    window.AddLine("Data Size (Calculating by Num of Trk, Secs and SecSize)-#" +
                   Hex8(context.ExpectedDataSize));
    window.AddLine("Data Size (Calculating by Real Data Size)-#" + Hex8(context.RealDataSize));
    // The report compares the 32-bit sums; the dump also needs the exact ones to agree,
    // or wrapped sums could pass off gigabytes of expanded blocks as a match.
    const bool equal = context.ExpectedDataSize == context.RealDataSize;
    window.AddLine(equal ? "Data Sizes are equal. OK." : "ATTENTION! Data Sizes ARE NOT EQUAL!");
    bool dumpAllowed = equal && exactExpected == sectors.Length();
    if (dumpAllowed && context.DumpWanted &&
        sectors.Length() > DumpLimit(common::FileSize(context.FileName))) {
        window.AddLine("");
        window.AddLine(DumpTooLarge);
        dumpAllowed = false;
    }
    FinishAnalysis(context, dumpAllowed, [&](common::SafeOutFile& TargetStream) {
        WriteDump(context, sectors, TargetStream);
    });
}

} // namespace teledisk

} // namespace sectorscope
