/*
 * Computes the record checksum, turns raw record bytes into structs, and serves the data area
 * through one position, whether it lies in memory or in a file. The position and the file's own
 * read point must move together: Seek sets both, and each successful read advances both by the
 * same count.
 */
#include "td0_format.h"

#include <algorithm>

#include "common/count_text.h"
#include "sectorscope/report/number_text.h"

namespace sectorscope::teledisk {

void Crc16Update(std::uint16_t& Crc, const std::uint8_t* Data, std::uint16_t Count) {
    for (std::uint16_t i = 0; i < Count; ++i) {
        // The register's high byte picks the table entry and its low byte moves up. From 0, the
        // single byte 0x01 picks entry 1 and gives 0xA097.
        const std::uint8_t index = static_cast<std::uint8_t>(Data[i] ^ (Crc >> 8));
        Crc = static_cast<std::uint16_t>(((Crc & 0xFF) ^ Crc16Table.High[index]) << 8 |
                                         Crc16Table.Low[index]);
    }
}

std::uint16_t Crc16(const std::uint8_t* Data, std::uint16_t Count) {
    std::uint16_t crc = 0;
    Crc16Update(crc, Data, Count);
    return crc;
}

bool Recognise(std::span<const std::uint8_t> bytes) {
    return SignatureMatches(bytes, PlainSignature) || SignatureMatches(bytes, PackedSignature);
}

bool TTD0Header::Plain() const {
    return SignatureMatches(Bytes, PlainSignature);
}

bool TTD0Header::Packed() const {
    return SignatureMatches(Bytes, PackedSignature);
}

TTD0CommentHeader TTD0CommentHeader::From(const std::uint8_t* bytes) {
    TTD0CommentHeader header;
    header.Crc = common::LeU16(bytes);
    header.Length = common::LeU16(bytes + 2);
    header.Year = bytes[4];
    header.Month = bytes[5];
    header.Day = bytes[6];
    header.Hour = bytes[7];
    header.Minute = bytes[8];
    header.Second = bytes[9];
    return header;
}

TTD0Sector TTD0Sector::From(const std::uint8_t* bytes) {
    // The values fill the fields in declaration order, so reordering the struct would change their
    // meaning.
    return {bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
}

void MemoryStream::UseFile(std::unique_ptr<common::InFile> file, std::int64_t start) {
    file_ = std::move(file);
    fileStart_ = start;
    fileAreaSize_ = static_cast<std::size_t>(std::max<std::int64_t>(file_->Size() - start, 0));
    bytes_.clear();
    // Must come last, since it relies on the new file, start and size.
    Seek(0);
}

void MemoryStream::Seek(std::size_t position) {
    // Clamping keeps Remaining(), an unsigned difference, from wrapping.
    position_ = std::min(position, Size());
    if (file_) file_->Seek(fileStart_ + static_cast<std::int64_t>(position_));
}

bool MemoryStream::TryRead(std::uint8_t* buffer, std::size_t count) {
    if (Remaining() < count) {
        // With 2 bytes left and 6 wanted, nothing is copied and the 2 are skipped.
        Seek(Size());
        return false;
    }
    if (file_)
        file_->ReadExact(buffer, count);
    else
        std::copy_n(bytes_.data() + position_, count, buffer);
    position_ += count;
    return true;
}

const std::uint8_t* MemoryStream::ReadExact(std::size_t count) {
    // Unlike TryRead, a failure here leaves the position where it was.
    if (Remaining() < count)
        Fail("the data area ends inside an item (" +
             common::Bytes(static_cast<std::int64_t>(count)) + " needed at offset " +
             std::to_string(position_) + " of the unpacked data, " +
             common::Bytes(static_cast<std::int64_t>(Remaining())) + " left)");
    const std::uint8_t* start = nullptr;
    if (file_) {
        // The next file-backed call overwrites this buffer.
        scratch_.resize(count);
        file_->ReadExact(scratch_.data(), count);
        start = scratch_.data();
    } else {
        // Points into the vector itself without copying, so resizing it can invalidate the result.
        start = bytes_.data() + position_;
    }
    position_ += count;
    return start;
}

void MemoryStream::Fail(const std::string& reason) const {
    throw common::FileError(name_, reason);
}

} // namespace sectorscope::teledisk
