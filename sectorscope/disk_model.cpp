/*
 * Collects the tracks and sectors of one disk image as they are read, with their data if wanted,
 * and answers questions about them. Tracks and sectors lie in two flat lists, a track holding the
 * number of its first sector and a count, so a sector always joins the track added last. Data come
 * in one of two ways: the whole file is kept and sectors point into it, or unpacked bytes are
 * appended sector by sector. Once a limit on tracks or sectors is reached, the model stays full
 * and ignores further additions.
 */
#include "disk_model.h"

#include <algorithm>

namespace sectorscope {

// At 24 bytes each, 30 000 sectors take 720 000 bytes.
static_assert(sizeof(DiskSector) <= 24, "the model stays small on a 30 000-sector image");

void DiskModel::Begin(std::string_view imageName, std::string_view format) {
    imageName_ = imageName;
    format_ = format;
}

void DiskModel::AddTrack(std::uint16_t cylinder, std::uint16_t head, std::uint64_t position,
                         std::uint32_t line, std::uint32_t size) {
    if (full_ || tracks_.size() >= MaxTracks) {
        // The full mark also stops AddSector; otherwise the sectors of a refused track would be
        // added to the one before it.
        full_ = true;
        complete_ = false;
        return;
    }
    DiskTrack track;
    track.Position = position;
    track.FirstSector = static_cast<std::uint32_t>(sectors_.size());
    track.Size = size;
    track.Line = line;
    track.Cylinder = cylinder;
    track.Head = head;
    tracks_.push_back(track);
    // Repeated ids are looked for within one track, so the table starts empty on each.
    firstWithR_.fill(0);
}

void DiskModel::AddSector(DiskSector sector) {
    if (full_ || tracks_.empty()) return;
    if (sectors_.size() >= MaxSectors) {
        full_ = true;
        complete_ = false;
        return;
    }
    DiskTrack& track = tracks_.back();
    // The id holds one byte, so only the low byte of the cylinder is compared: cylinder 256
    // matches C 0. A wrong cylinder hides a wrong head, and only one of the two states is set.
    if (sector.C != (track.Cylinder & 0xFF))
        sector.States |= ForeignId;
    else if (sector.H != (track.Head & 0xFF))
        sector.States |= OtherSideId;
    if (sector.N > 6) sector.States |= LargeSize;
    if (const std::uint32_t first = firstWithR_[sector.R]; first == 0) {
        // The number is stored plus one, as 0 means that no sector had this R yet: sector 18 is
        // stored as 19 and the search starts at 18.
        firstWithR_[sector.R] = static_cast<std::uint32_t>(sectors_.size()) + 1;
    } else {
        // Rarely more than one R on a track, and never more than 255 sectors there.
        for (std::size_t i = first - 1; i < sectors_.size(); ++i) {
            DiskSector& earlier = sectors_[i];
            if (earlier.C == sector.C && earlier.H == sector.H && earlier.R == sector.R) {
                earlier.States |= RepeatedId;
                sector.States |= RepeatedId;
                break;
            }
        }
    }
    // Added after the search, so that a sector cannot be found as its own repeat.
    sectors_.push_back(sector);
    ++track.SectorCount;
    // Notes where the sector's appended bytes will begin. StartAppendedData must therefore come
    // before the first sector, or the offsets would not line up with the sector numbers.
    if (dataKept_ && !dataInFile_) dataAt_.push_back(data_.size());
}

void DiskModel::KeepFileData(std::vector<std::uint8_t> file) {
    if (!dataLimit_) return;
    if (file.size() > dataLimit_) {
        dataMissing_ = "the image is too large to hold its sector data";
        return;
    }
    data_ = std::move(file);
    dataInFile_ = true;
    dataKept_ = true;
}

void DiskModel::StartAppendedData(std::uint64_t expected) {
    dataKept_ = dataLimit_ != 0;
    // The expected size is capped by the limit, so an inflated figure cannot reserve more than may
    // be kept.
    if (dataKept_) data_.reserve(static_cast<std::size_t>(std::min(expected, dataLimit_)));
}

// May be called several times for one sector, as the bytes just extend what belongs to the last
// one.
void DiskModel::AppendLastData(const std::uint8_t* bytes, std::size_t count) {
    if (!dataKept_ || full_ || sectors_.empty() || dataInFile_) return;
    if (data_.size() + count > dataLimit_) {
        // Crafted blocks expand a thousandfold: past the bound, nothing is half kept.
        dataKept_ = false;
        dataMissing_ = "the sector data expand past the bound of what is kept";
        // Swapping with an empty vector gives the memory back, which clear would not do.
        std::vector<std::uint8_t>().swap(data_);
        std::vector<std::uint64_t>().swap(dataAt_);
        return;
    }
    data_.insert(data_.end(), bytes, bytes + count);
}

std::span<const std::uint8_t> DiskModel::DataOf(std::size_t sector) const {
    if (!dataKept_ || sector >= sectors_.size()) return {};
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    if (dataInFile_) {
        // Both ends are held within the file: with 1000 bytes, offset 900 and 256 stored, the span
        // is the last 100 bytes.
        begin = std::min<std::uint64_t>(sectors_[sector].Offset, data_.size());
        end = std::min<std::uint64_t>(begin + sectors_[sector].Stored, data_.size());
    } else {
        if (sector >= dataAt_.size()) return {};
        begin = dataAt_[sector];
        // A sector ends where the next begins, the last one at the end of the data. Starts 0, 512
        // and 768 give sector 1 the bytes 512 to 767.
        end = sector + 1 < dataAt_.size() ? dataAt_[sector + 1] : data_.size();
    }
    return std::span(data_).subspan(begin, end - begin);
}

void DiskModel::SetLastStored(std::uint32_t stored) {
    // With no sector on the current track, the last one in the list belongs to an earlier track
    // and must not be changed.
    if (full_ || tracks_.empty() || tracks_.back().SectorCount == 0) return;
    DiskSector& sector = sectors_.back();
    sector.Stored = stored;
    // The old length states are cleared first, so a corrected length does not leave two of them
    // set. For N 2 the size is 512, and 256 stored bytes give DataShort. The mask keeps the shift
    // within 64 bits.
    sector.States &= ~(DataAbsent | DataShort | DataLong);
    sector.States |= LengthStates(stored, std::uint64_t{128} << (sector.N & 31));
}

// The span points into the sector list and is valid only until a sector is added.
std::span<const DiskSector> DiskModel::SectorsOf(const DiskTrack& track) const {
    return std::span(sectors_).subspan(track.FirstSector, track.SectorCount);
}

std::size_t DiskModel::MemoryBytes() const {
    // Capacity is counted instead of size, as reserved room takes memory too.
    return sizeof *this + imageName_.capacity() + format_.capacity() + comment_.capacity() +
           tracks_.capacity() * sizeof(DiskTrack) + sectors_.capacity() * sizeof(DiskSector) +
           data_.capacity() + dataAt_.capacity() * sizeof(std::uint64_t);
}

std::optional<std::size_t> DiskModel::TrackAtLine(std::uint32_t line) const {
    // Tracks follow each other in the report: the last one starting at or before it.
    const auto after =
        std::upper_bound(tracks_.begin(), tracks_.end(), line,
                         [](std::uint32_t l, const DiskTrack& t) { return l < t.Line; });
    if (after == tracks_.begin()) return std::nullopt;
    return static_cast<std::size_t>(after - tracks_.begin() - 1);
}

std::optional<SectorPlace> DiskModel::SectorAtLine(std::uint32_t line) const {
    const auto track = TrackAtLine(line);
    if (!track) return std::nullopt;
    const DiskTrack& t = tracks_[*track];
    // Only a sector's own line matches; the track's heading and other lines between give nothing.
    for (std::size_t i = t.FirstSector; i < t.FirstSector + t.SectorCount; ++i)
        if (sectors_[i].Line == line) return SectorPlace{*track, i};
    return std::nullopt;
}

std::uint16_t LengthStates(std::uint64_t stored, std::uint64_t size) {
    if (stored == size) return 0;
    if (stored == 0) return DataAbsent;
    return stored < size ? DataShort : DataLong;
}

// A sector can have several states, and the order of the tests decides which one is shown: a
// failed CRC on deleted data gives Crc.
SectorKind WorstKind(const DiskSector& sector) {
    const std::uint16_t s = sector.States;
    if (s & DataAbsent) return SectorKind::Absent;
    if (s & NoIdField) return SectorKind::NoId;
    if (s & CrcError) return SectorKind::Crc;
    if (s & (DataShort | DataLong)) return SectorKind::WrongLength;
    if (s & DeletedData) return SectorKind::Deleted;
    if (s & RepeatedId) return SectorKind::Repeated;
    if (s & ForeignId) return SectorKind::Foreign;
    if (s & LargeSize) return SectorKind::Large;
    if (s & OtherSideId) return SectorKind::OtherSide;
    return SectorKind::Good;
}

} // namespace sectorscope
