/*
 * Turns a plain sector image into an FDI or Teledisk image, or hands it back raw, with damage
 * marked on chosen sectors. Both wrappers walk cylinders, heads and sector ids in the order of the
 * plain bytes, and one running sector number ties together a sector's bytes and its damage mark.
 * WrapFromParams is the entry for text keys: it resolves file names to sector numbers through
 * SectorsOf, collects the marks, then picks the wrapper.
 */
#include "plain_disk.h"

#include <stdexcept>

#include "fdi.h"
#include "td0.h"

namespace imagebuilder {

// A linear search in which the first of two equal names wins. The result refers into fileSectors,
// so it lasts only as long as the disk and that list stay unchanged.
const std::vector<std::uint32_t>& PlainDisk::SectorsOf(const std::string& name) const {
    for (const auto& [file, sectors] : fileSectors)
        if (file == name) return sectors;
    throw std::invalid_argument("no file " + name + " on the disk");
}

namespace {

// Null means an undamaged sector. The first mark for a sector wins, so a second one on the same
// sector has no effect.
const DamageMark* DamageAt(const std::vector<DamageMark>& damage, std::uint32_t sector) {
    for (const auto& mark : damage)
        if (mark.sector == sector) return &mark;
    return nullptr;
}

// Sector numbers count from 0 over the whole disk: with size code 2 (512 bytes), sector 3 starts
// at byte 1536. The number must lie within the disk, as the range is not checked here.
Bytes SectorData(const PlainDisk& disk, std::uint32_t sector) {
    const auto size = disk.SectorSize();
    const auto begin = disk.bytes.begin() + static_cast<std::ptrdiff_t>(sector * size);
    return Bytes(begin, begin + size);
}

} // namespace

Bytes WrapFdi(const PlainDisk& disk, const std::vector<DamageMark>& damage,
              const std::string& comment) {
    FdiImage image;
    image.cylinders = static_cast<std::uint16_t>(disk.cylinders);
    image.heads = static_cast<std::uint16_t>(disk.heads);
    image.comment = comment;
    // Bit N: the CRC passed at the sector's size; bit 7: deleted data.
    const auto good = static_cast<std::uint8_t>(disk.sizeCode <= 5 ? 1u << disk.sizeCode : 1u);
    std::uint32_t sector = 0;
    for (std::uint32_t c = 0; c < disk.cylinders; ++c)
        for (std::uint32_t h = 0; h < disk.heads; ++h) {
            FdiTrack track;
            // The running number advances in the loop header, so the `continue` for a missing
            // sector still counts it. Otherwise the sectors after it would get the wrong bytes and
            // marks.
            for (std::uint32_t r = 1; r <= disk.sectors; ++r, ++sector) {
                const DamageMark* mark = DamageAt(damage, sector);
                if (mark && mark->kind == Damage::Missing) continue;
                FdiSector s;
                s.C = static_cast<std::uint8_t>(c);
                s.H = static_cast<std::uint8_t>(h);
                s.R = static_cast<std::uint8_t>(r);
                s.N = disk.sizeCode;
                s.Flags = good;
                // No size bit set means that the CRC passed at no size. For 512-byte sectors a
                // good one has 0x04 and a deleted one 0x84.
                if (mark && mark->kind == Damage::Crc) s.Flags = 0;
                if (mark && mark->kind == Damage::Deleted) s.Flags = good | 0x80;
                s.data = SectorData(disk, sector);
                track.sectors.push_back(std::move(s));
            }
            // A track whose sectors are all missing is still added, so later tracks keep their
            // place.
            image.tracks.push_back(std::move(track));
        }
    return BuildFdi(image);
}

Bytes WrapTd0(const PlainDisk& disk, const std::vector<DamageMark>& damage, bool packed) {
    td0::Image image;
    image.Packed = packed;
    image.Heads = static_cast<std::uint8_t>(disk.heads);
    std::uint32_t sector = 0;
    for (std::uint32_t c = 0; c < disk.cylinders; ++c)
        for (std::uint32_t h = 0; h < disk.heads; ++h) {
            td0::Track track;
            track.Cyl = static_cast<std::uint8_t>(c);
            track.Head = static_cast<std::uint8_t>(h);
            for (std::uint32_t r = 1; r <= disk.sectors; ++r, ++sector) {
                const DamageMark* mark = DamageAt(damage, sector);
                if (mark && mark->kind == Damage::Missing) continue;
                td0::Sector s;
                s.C = static_cast<std::uint8_t>(c);
                s.H = static_cast<std::uint8_t>(h);
                s.R = static_cast<std::uint8_t>(r);
                s.N = disk.sizeCode;
                // Here the flags name troubles, so a sound sector keeps the default, unlike FDI
                // where a set bit reports a passed CRC.
                if (mark && mark->kind == Damage::Crc) s.Flags = 0x02;
                if (mark && mark->kind == Damage::Deleted) s.Flags = 0x04;
                s.data = SectorData(disk, sector);
                // -1 lets EncodeSector choose the encoding. The plain data stays beside the block
                // because the sector's checksum is taken from it when the image is built.
                s.block = td0::EncodeSector(s.data, -1);
                track.sectors.push_back(std::move(s));
            }
            image.tracks.push_back(std::move(track));
        }
    return td0::Build(image);
}

Bytes WrapFromParams(const PlainDisk& disk, const Params& params) {
    std::vector<DamageMark> damage;
    const std::string list = params.Text("damage");
    for (std::size_t start = 0; start < list.size();) {
        // The last item has no comma, so the end of the list stands in for it. For
        // "a:crc,b:missing:1" the items end at 5 and 17, and the next start, 18, ends the loop.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        start = comma + 1;
        const auto colon = item.find(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("damage is NAME:crc|deleted|missing[:K]: " + item);
        const auto second = item.find(':', colon + 1);
        // Without a second colon the count computed from npos is still larger than the item, and
        // substr cuts it to what is left.
        const std::string kind = item.substr(colon + 1, second - colon - 1);
        const std::size_t k = second == std::string::npos ? 0 : std::stoul(item.substr(second + 1));
        const auto& sectors = disk.SectorsOf(item.substr(0, colon));
        if (k >= sectors.size()) throw std::invalid_argument("no such sector of the file: " + item);
        // The mark starts as Crc, so the chain below only has to let "crc" through and refuse
        // unknown words.
        DamageMark mark{sectors[k], Damage::Crc};
        if (kind == "deleted")
            mark.kind = Damage::Deleted;
        else if (kind == "missing")
            mark.kind = Damage::Missing;
        else if (kind != "crc")
            throw std::invalid_argument("damage is crc, deleted or missing: " + item);
        damage.push_back(mark);
    }
    const std::string wrap = params.Text("wrap", "raw");
    if (wrap == "raw") {
        // The list is parsed before this point, so a misspelt item is reported even for a raw
        // image.
        if (!damage.empty()) throw std::invalid_argument("a plain image holds no damage marks");
        return disk.bytes;
    }
    if (wrap == "fdi") return WrapFdi(disk, damage, params.Text("comment"));
    if (wrap == "td0") return WrapTd0(disk, damage, params.Int("packed", 0) != 0);
    throw std::invalid_argument("wrap is raw, fdi or td0");
}

} // namespace imagebuilder
