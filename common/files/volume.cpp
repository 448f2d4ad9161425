#include "volume.h"

#include <algorithm>

namespace common::files {

std::string TroubleText(std::uint8_t trouble) {
    static constexpr std::pair<SectorTrouble, const char*> words[] = {
        {TroubleNoData, "no data"},   {TroubleNoId, "no id"},           {TroubleCrc, "CRC error"},
        {TroubleShort, "short data"}, {TroubleDeleted, "deleted data"},
    };
    std::string text;
    for (const auto& [bit, word] : words) {
        if (!(trouble & bit)) continue;
        if (!text.empty()) text += ", ";
        text += word;
    }
    return text;
}

void Volume::AddTrack(std::uint16_t cylinder, std::uint16_t head) {
    VolumeTrack track;
    track.Cylinder = cylinder;
    track.Head = head;
    track.FirstSector = static_cast<std::uint32_t>(sectors_.size());
    tracks_.push_back(track);
    heads_ = std::max<std::uint32_t>(heads_, head + 1u);
    indexed_ = false;
}

void Volume::AddSector(const VolumeSector& sector) {
    if (tracks_.empty()) AddTrack(sector.C, sector.H);
    sectors_.push_back(sector);
    ++tracks_.back().SectorCount;
    nominalBytes_ += std::uint64_t{128} << (sector.N & 31);
    indexed_ = false;
}

void Volume::Index() const {
    if (indexed_) return;
    byId_.clear();
    byPlace_.clear();
    idStart_.clear();
    placeTable_.clear();
    byId_.reserve(sectors_.size());
    byPlace_.reserve(tracks_.size());
    idStart_.reserve(tracks_.size() + 1);
    std::uint32_t cylinders = 0;
    for (std::uint32_t t = 0; t < tracks_.size(); ++t) {
        const VolumeTrack& track = tracks_[t];
        byPlace_.emplace_back(std::uint32_t{track.Cylinder} << 16 | track.Head, t);
        cylinders = std::max<std::uint32_t>(cylinders, track.Cylinder + 1u);
        idStart_.push_back(static_cast<std::uint32_t>(byId_.size()));
        for (std::uint32_t i = 0; i < track.SectorCount; ++i) {
            const std::uint32_t index = track.FirstSector + i;
            byId_.emplace_back(std::uint64_t{t} << 8 | sectors_[index].R, index);
        }
        // Stable: of equal ids the first in image order stays first. The entries come track
        // by track, so sorting each track's few sorts them all.
        std::stable_sort(byId_.begin() + idStart_.back(), byId_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    idStart_.push_back(static_cast<std::uint32_t>(byId_.size()));
    std::stable_sort(byPlace_.begin(), byPlace_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A table for a disk's few places, none for a crafted one's thousands of cylinders.
    const std::uint64_t places = std::uint64_t{cylinders} * heads_;
    if (places <= 4 * std::uint64_t{tracks_.size()} + 256) {
        placeTable_.assign(static_cast<std::size_t>(places), NoSector);
        for (auto it = byPlace_.rbegin(); it != byPlace_.rend(); ++it)
            placeTable_[(it->first >> 16) * heads_ + (it->first & 0xFFFF)] = it->second;
    }
    indexed_ = true;
}

std::optional<std::uint32_t> Volume::TrackAt(std::uint32_t cylinder, std::uint32_t head) const {
    if (cylinder > 0xFFFF || head > 0xFFFF) return std::nullopt;
    Index();
    if (!placeTable_.empty() || tracks_.empty()) {
        if (head >= heads_ || std::uint64_t{cylinder} * heads_ + head >= placeTable_.size())
            return std::nullopt;
        const std::uint32_t track = placeTable_[cylinder * heads_ + head];
        if (track == NoSector) return std::nullopt;
        return track;
    }
    const std::uint32_t key = cylinder << 16 | head;
    const auto it =
        std::lower_bound(byPlace_.begin(), byPlace_.end(), key,
                         [](const auto& entry, std::uint32_t k) { return entry.first < k; });
    if (it == byPlace_.end() || it->first != key) return std::nullopt;
    return it->second;
}

std::uint32_t Volume::Find(std::uint32_t track, std::uint8_t R) const {
    Index();
    if (track >= tracks_.size()) return NoSector;
    const std::uint64_t key = std::uint64_t{track} << 8 | R;
    const auto first = byId_.begin() + idStart_[track];
    const auto last = byId_.begin() + idStart_[track + 1];
    const auto it = std::lower_bound(
        first, last, key, [](const auto& entry, std::uint64_t k) { return entry.first < k; });
    if (it == last || it->first != key) return NoSector;
    return it->second;
}

std::uint32_t Volume::FindLogical(std::uint32_t logicalTrack, std::uint8_t R) const {
    if (heads_ == 0) return NoSector;
    const auto track = TrackAt(logicalTrack / heads_, logicalTrack % heads_);
    return track ? Find(*track, R) : NoSector;
}

} // namespace common::files

namespace common::files {

Volume RawVolume(std::span<const std::uint8_t> bytes, std::uint32_t cylinders, std::uint32_t heads,
                 std::uint32_t sectorsPerTrack, std::uint8_t sizeCode, std::uint8_t firstId) {
    Volume volume;
    const std::uint64_t size = std::uint64_t{128} << (sizeCode & 31);
    std::uint64_t at = 0;
    for (std::uint32_t c = 0; c < cylinders && at < bytes.size(); ++c)
        for (std::uint32_t h = 0; h < heads && at < bytes.size(); ++h) {
            volume.AddTrack(static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(h));
            for (std::uint32_t s = 0; s < sectorsPerTrack && at < bytes.size(); ++s) {
                VolumeSector sector;
                sector.C = static_cast<std::uint8_t>(c);
                sector.H = static_cast<std::uint8_t>(h);
                sector.R = static_cast<std::uint8_t>(firstId + s);
                sector.N = sizeCode;
                const std::uint64_t length = std::min<std::uint64_t>(size, bytes.size() - at);
                sector.Data = bytes.subspan(at, length);
                if (length < size) sector.Trouble = TroubleShort;
                at += length;
                volume.AddSector(sector);
            }
        }
    return volume;
}

} // namespace common::files
