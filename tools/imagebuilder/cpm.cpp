#include "cpm.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

#include "dsk.h"
#include "fdi.h"
#include "korvet.h"

namespace imagebuilder {

namespace {

constexpr std::uint32_t Record = 128;

struct Format {
    std::uint32_t seclen = 512;
    std::uint32_t sectors = 9;
    std::uint32_t firstId = 1;
    std::uint32_t cylinders = 40;
    std::uint32_t heads = 1;
    std::uint32_t bootTracks = 0;
    std::uint32_t blockSize = 1024;
    std::uint32_t dirBlocks = 2;
    std::uint32_t skew = 1;
    std::uint32_t interleave = 1;
    bool korvetHeader = false;
    int plus3Type = -1; // the disk specification's type byte; -1: none
};

Format FormatNamed(const std::string& name) {
    Format f;
    if (name == "korvet") {
        f.seclen = 1024;
        f.sectors = 5;
        f.cylinders = 80;
        f.heads = 2;
        f.bootTracks = 2;
        f.blockSize = 2048;
        f.korvetHeader = true;
    } else if (name == "cpcdata") {
        f.firstId = 0xC1;
    } else if (name == "cpcsys") {
        f.firstId = 0x41;
        f.bootTracks = 2;
    } else if (name == "cpcibm") {
        f.sectors = 8;
        f.bootTracks = 1;
    } else if (name == "plus3") {
        f.bootTracks = 1;
        f.plus3Type = 0;
    } else if (name == "pcw") {
        f.cylinders = 80;
        f.heads = 2;
        f.bootTracks = 1;
        f.blockSize = 2048;
        f.dirBlocks = 4;
        f.plus3Type = 3;
    } else {
        throw std::invalid_argument("unknown CP/M format " + name);
    }
    return f;
}

std::uint32_t Log2(std::uint32_t value) {
    std::uint32_t shift = 0;
    while ((1u << (shift + 1)) <= value) ++shift;
    return shift;
}

// The disk as CP/M sees it: its parameter block worked out from the format.
struct Disk {
    Format f;
    std::uint32_t spt = 0; // records a track
    std::uint32_t recordsPerBlock = 0;
    std::uint32_t dsm = 0;
    std::uint32_t entries = 0;
    bool wide = false;
    std::uint32_t exm = 0;
    std::vector<std::uint32_t> skewTable;
    // Logical tracks of physical sectors, each sector's bytes.
    std::vector<std::vector<Bytes>> tracks;

    explicit Disk(const Format& format) : f(format) {
        if (f.seclen < Record || f.sectors == 0 || f.heads == 0 || f.cylinders == 0)
            throw std::invalid_argument("no CP/M geometry");
        spt = f.sectors * f.seclen / Record;
        recordsPerBlock = f.blockSize / Record;
        const std::uint64_t dataBytes =
            (std::uint64_t{f.cylinders} * f.heads - f.bootTracks) * f.sectors * f.seclen;
        dsm = static_cast<std::uint32_t>(dataBytes / f.blockSize) - 1;
        entries = f.dirBlocks * f.blockSize / 32;
        wide = dsm > 255;
        exm = (wide ? 8 : 16) * f.blockSize / 16384 - 1;
        // Each next logical sector `skew` further on, or the next free one.
        std::vector<bool> taken(f.sectors, false);
        for (std::uint32_t i = 0, next = 0; i < f.sectors; ++i) {
            while (taken[next]) next = (next + 1) % f.sectors;
            taken[next] = true;
            skewTable.push_back(next);
            next = (next + f.skew) % f.sectors;
        }
        tracks.assign(std::size_t{f.cylinders} * f.heads,
                      std::vector<Bytes>(f.sectors, Bytes(f.seclen, 0xE5)));
    }

    struct Place {
        std::uint32_t track = 0, sector = 0, offset = 0;
    };
    // Record `record` counted from block 0.
    Place PlaceOf(std::uint64_t record) const {
        const std::uint64_t track = f.bootTracks + record / spt;
        const std::uint32_t byte = static_cast<std::uint32_t>(record % spt) * Record;
        if (track >= tracks.size()) throw std::invalid_argument("the disk is full");
        return {static_cast<std::uint32_t>(track), skewTable[byte / f.seclen], byte % f.seclen};
    }
    void PutRecord(std::uint64_t record, const std::uint8_t* bytes) {
        const Place place = PlaceOf(record);
        std::copy_n(bytes, Record,
                    tracks[place.track][place.sector].begin() +
                        static_cast<std::ptrdiff_t>(place.offset));
    }
};

struct Written {
    CpmFile file;
    std::vector<std::uint32_t> blocks;
};

Bytes EntryBytes(const CpmFile& file, std::uint32_t extent, std::uint32_t records,
                 const std::vector<std::uint32_t>& blocks, bool wide) {
    const auto dot = file.name.find('.');
    const std::string name = file.name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : file.name.substr(dot + 1);
    if (name.size() > 8 || ext.size() > 3)
        throw std::invalid_argument("not a CP/M file name: " + file.name);
    ByteWriter entry;
    entry.U8(file.user).FixedText(name, 8, ' ').FixedText(ext, 3, ' ');
    Bytes bytes = entry.Data();
    if (file.readOnly) bytes[9] |= 0x80;
    if (file.system) bytes[10] |= 0x80;
    if (file.archived) bytes[11] |= 0x80;
    entry.Data() = bytes;
    entry.U8(extent & 0x1F).U8(0).U8(extent >> 5).U8(records);
    for (const std::uint32_t block : blocks) wide ? entry.U16(block) : entry.U8(block);
    entry.Fill(32 - entry.Size());
    return entry.Data();
}

std::vector<Written> WriteFiles(Disk& disk, const std::vector<CpmFile>& files) {
    std::vector<Written> written;
    std::vector<Bytes> entries;
    std::uint32_t nextBlock = disk.f.dirBlocks;
    const std::uint32_t slots = disk.wide ? 8 : 16;
    const std::uint32_t perEntry = (disk.exm + 1) * 128;
    for (const CpmFile& file : files) {
        const Bytes data = CpmFileRecords(file.name, file.size);
        const std::uint32_t records = static_cast<std::uint32_t>(data.size() / Record);
        Written out{file, {}};
        const std::uint32_t blockCount =
            (records + disk.recordsPerBlock - 1) / disk.recordsPerBlock;
        for (std::uint32_t b = 0; b < blockCount; ++b) {
            if (nextBlock > disk.dsm) throw std::invalid_argument("the disk is full");
            out.blocks.push_back(nextBlock++);
        }
        for (std::uint32_t r = 0; r < records; ++r)
            disk.PutRecord(std::uint64_t{out.blocks[r / disk.recordsPerBlock]} *
                                   disk.recordsPerBlock +
                               r % disk.recordsPerBlock,
                           data.data() + std::size_t{r} * Record);
        const std::uint32_t entryCount = std::max(1u, (records + perEntry - 1) / perEntry);
        const std::uint32_t blocksPerEntry = perEntry / disk.recordsPerBlock;
        for (std::uint32_t k = 0; k < entryCount; ++k) {
            const bool last = k + 1 == entryCount;
            const std::uint32_t extent = !last     ? k * (disk.exm + 1) + disk.exm
                                         : records ? (records - 1) / 128
                                                   : 0;
            const std::uint32_t count = !last ? 128 : records ? records - extent * 128 : 0;
            const auto from = std::min<std::size_t>(std::size_t{k} * blocksPerEntry, blockCount);
            const auto to =
                std::min<std::size_t>(from + std::min(blocksPerEntry, slots), blockCount);
            entries.push_back(EntryBytes(file, extent, count,
                                         {out.blocks.begin() + static_cast<std::ptrdiff_t>(from),
                                          out.blocks.begin() + static_cast<std::ptrdiff_t>(to)},
                                         disk.wide));
        }
        written.push_back(std::move(out));
    }
    if (entries.size() > disk.entries)
        throw std::invalid_argument("more directory entries than the directory holds");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t byte = i * 32;
        const Disk::Place place = disk.PlaceOf(byte / Record);
        std::copy(entries[i].begin(), entries[i].end(),
                  disk.tracks[place.track][place.sector].begin() +
                      static_cast<std::ptrdiff_t>(place.offset + byte % Record));
    }
    return written;
}

void WriteBootSector(Disk& disk, const Params& params) {
    Bytes& first = disk.tracks[0][0];
    const Format& f = disk.f;
    if (f.korvetHeader) {
        Params header;
        header.Set("len", std::to_string(Log2(f.seclen / Record)))
            .Set("den", std::to_string(f.heads - 1))
            .Set("sec", std::to_string(f.sectors))
            .Set("trk", std::to_string(f.cylinders))
            .Set("spt", std::to_string(disk.spt))
            .Set("bsh", std::to_string(Log2(disk.recordsPerBlock)))
            .Set("blm", std::to_string(disk.recordsPerBlock - 1))
            .Set("exm", std::to_string(disk.exm))
            .Set("dsm", std::to_string(disk.dsm))
            .Set("drm", std::to_string(disk.entries - 1))
            .Set("cks", std::to_string(disk.entries / 4))
            .Set("off", std::to_string(f.bootTracks))
            .Set("lead", params.Text("lead", "KORVET"));
        std::uint32_t al = 0; // AL0 in the low byte, as the header keeps it
        for (std::uint32_t b = 0; b < f.dirBlocks && b < 16; ++b)
            al |= b < 8 ? 0x80u >> b : 0x8000u >> (b - 8);
        header.Set("al", std::to_string(al));
        const Bytes bytes = KorvetHeader(header);
        std::copy(bytes.begin(), bytes.end(), first.begin());
    }
    if (f.plus3Type >= 0) {
        ByteWriter spec;
        spec.U8(f.plus3Type).U8(f.heads == 2 ? 0x81 : 0x00).U8(f.cylinders).U8(f.sectors);
        spec.U8(Log2(f.seclen / Record)).U8(f.bootTracks).U8(Log2(disk.recordsPerBlock));
        spec.U8(f.dirBlocks).U8(0x2A).U8(0x52).Fill(6);
        std::copy(spec.Data().begin(), spec.Data().end(), first.begin());
    }
}

enum class Damage { None, Crc, Deleted, Missing };

// Per track, per physical sector.
using DamageMap = std::map<std::pair<std::uint32_t, std::uint32_t>, Damage>;

DamageMap PlaceDamage(const Disk& disk, const std::vector<Written>& written,
                      const std::string& text) {
    DamageMap damage;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        std::vector<std::string> parts;
        std::stringstream fields(item);
        for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
        if (parts.size() < 2 || parts.size() > 3)
            throw std::invalid_argument("damage is NAME:KIND[:RECORD], not " + item);
        const std::string name = Unescape(parts[0]);
        const auto file = std::find_if(written.begin(), written.end(),
                                       [&](const Written& w) { return w.file.name == name; });
        if (file == written.end()) throw std::invalid_argument("no file " + name + " to damage");
        const std::uint32_t record = parts.size() == 3 ? std::stoul(parts[2]) : 0;
        const std::uint32_t slot = record / disk.recordsPerBlock;
        if (slot >= file->blocks.size())
            throw std::invalid_argument(name + " has no record " + std::to_string(record));
        const Disk::Place place =
            disk.PlaceOf(std::uint64_t{file->blocks[slot]} * disk.recordsPerBlock +
                         record % disk.recordsPerBlock);
        const std::string& kind = parts[1];
        const Damage what = kind == "crc"       ? Damage::Crc
                            : kind == "deleted" ? Damage::Deleted
                            : kind == "missing" ? Damage::Missing
                                                : Damage::None;
        if (what == Damage::None) throw std::invalid_argument("no damage " + kind);
        damage[{place.track, place.sector}] = what;
    }
    return damage;
}

// The physical sectors of a track in their order on it: each next id `interleave` further
// on, as a formatter lays them out.
std::vector<std::uint32_t> TrackOrder(const Format& f) {
    std::vector<std::uint32_t> order(f.sectors);
    std::vector<bool> used(f.sectors, false);
    std::size_t slot = 0;
    for (std::uint32_t i = 0; i < f.sectors; ++i) {
        while (used[slot]) slot = (slot + 1) % f.sectors;
        used[slot] = true;
        order[slot] = i;
        slot = (slot + f.interleave) % f.sectors;
    }
    return order;
}

Bytes RawImage(const Disk& disk) {
    Bytes out;
    for (const auto& track : disk.tracks)
        for (const auto& sector : track) out.insert(out.end(), sector.begin(), sector.end());
    return out;
}

Bytes FdiImageOf(const Disk& disk, const DamageMap& damage) {
    FdiImage image;
    const Format& f = disk.f;
    image.cylinders = static_cast<std::uint16_t>(f.cylinders);
    image.heads = static_cast<std::uint16_t>(f.heads);
    image.comment = "CP/M disk";
    const auto code = static_cast<std::uint8_t>(Log2(f.seclen / Record));
    const auto order = TrackOrder(f);
    for (std::uint32_t t = 0; t < disk.tracks.size(); ++t) {
        FdiTrack track;
        for (const std::uint32_t p : order) {
            const auto it = damage.find({t, p});
            const Damage what = it == damage.end() ? Damage::None : it->second;
            if (what == Damage::Missing) continue;
            FdiSector sector;
            sector.C = static_cast<std::uint8_t>(t / f.heads);
            sector.H = static_cast<std::uint8_t>(t % f.heads);
            sector.R = static_cast<std::uint8_t>(f.firstId + p);
            sector.N = code;
            sector.Flags = static_cast<std::uint8_t>(what == Damage::Crc ? 0 : 1u << code);
            if (what == Damage::Deleted) sector.Flags |= 0x80;
            sector.data = disk.tracks[t][p];
            track.sectors.push_back(sector);
        }
        image.tracks.push_back(track);
    }
    return BuildFdi(image);
}

Bytes DskImageOf(const Disk& disk, const DamageMap& damage, bool extended) {
    const Format& f = disk.f;
    const auto code = static_cast<std::uint8_t>(Log2(f.seclen / Record));
    const auto order = TrackOrder(f);
    std::vector<DskTrack> tracks;
    for (std::uint32_t t = 0; t < disk.tracks.size(); ++t) {
        DskTrack track;
        for (const std::uint32_t p : order) {
            const auto it = damage.find({t, p});
            const Damage what = it == damage.end() ? Damage::None : it->second;
            if (what == Damage::Missing) continue;
            DskSector sector;
            sector.C = static_cast<std::uint8_t>(t / f.heads);
            sector.H = static_cast<std::uint8_t>(t % f.heads);
            sector.R = static_cast<std::uint8_t>(f.firstId + p);
            sector.N = code;
            if (what == Damage::Crc) sector.ST1 = sector.ST2 = 0x20;
            if (what == Damage::Deleted) sector.ST2 = 0x40;
            sector.data = disk.tracks[t][p];
            track.sectors.push_back(sector);
        }
        tracks.push_back(track);
    }
    return BuildDskTracks(tracks, static_cast<std::uint8_t>(f.cylinders),
                          static_cast<std::uint8_t>(f.heads), extended);
}

} // namespace

Bytes CpmFileRecords(const std::string& name, std::uint32_t size) {
    std::uint32_t seed = 7;
    for (const char c : name) seed = seed * 31 + static_cast<std::uint8_t>(c);
    Bytes bytes = PatternBytes(size, seed);
    bytes.resize((size + Record - 1) / Record * Record, 0x1A);
    return bytes;
}

std::vector<CpmFile> ParseCpmFiles(const std::string& text) {
    std::vector<CpmFile> files;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty()) continue;
        std::vector<std::string> parts;
        std::stringstream fields(item);
        for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
        if (parts.size() < 2 || parts.size() > 4)
            throw std::invalid_argument("a file is NAME:SIZE[:USER[:ATTRIBUTES]], not " + item);
        CpmFile file;
        file.name = Unescape(parts[0]);
        file.size = static_cast<std::uint32_t>(std::stoul(parts[1]));
        if (parts.size() > 2) file.user = static_cast<std::uint8_t>(std::stoul(parts[2]));
        if (parts.size() > 3)
            for (const char c : parts[3]) {
                if (c == 'r')
                    file.readOnly = true;
                else if (c == 's')
                    file.system = true;
                else if (c == 'a')
                    file.archived = true;
                else
                    throw std::invalid_argument(std::string("no attribute ") + c);
            }
        files.push_back(file);
    }
    return files;
}

Bytes BuildCpm(const Params& params) {
    Format f = FormatNamed(params.Text("format", "korvet"));
    const auto value = [&params](const char* key, std::uint32_t fallback) {
        return static_cast<std::uint32_t>(params.Int(key, fallback));
    };
    f.cylinders = value("cylinders", f.cylinders);
    f.heads = value("heads", f.heads);
    f.seclen = value("seclen", f.seclen);
    f.sectors = value("sectors", f.sectors);
    f.firstId = value("firstid", f.firstId);
    f.bootTracks = value("boottracks", f.bootTracks);
    f.blockSize = value("blocksize", f.blockSize);
    f.dirBlocks = value("dirblocks", f.dirBlocks);
    f.skew = value("skew", f.skew);
    f.interleave = value("interleave", f.interleave);

    Disk disk(f);
    const auto written = WriteFiles(disk, ParseCpmFiles(params.Text("files")));
    WriteBootSector(disk, params);
    const DamageMap damage = PlaceDamage(disk, written, params.Text("damage"));

    const std::string container = params.Text("container", "raw");
    if (container == "raw") {
        if (!damage.empty()) throw std::invalid_argument("a raw image carries no damage");
        return RawImage(disk);
    }
    if (container == "fdi") return FdiImageOf(disk, damage);
    if (container == "dsk" || container == "edsk")
        return DskImageOf(disk, damage, container == "edsk");
    throw std::invalid_argument("unknown container " + container);
}

} // namespace imagebuilder
