/*
 * Lays files out on a TR-DOS disk held in memory as one run of sectors, addressed by a linear
 * sector number. One pass over the files moves a cursor from the second track onward and writes
 * each file's stored bytes, its catalogue entry and its list of sectors. The disk information
 * sector comes last, because it records where the cursor stopped and how many files were deleted.
 * The parameter entry point builds the sample disk this way and passes the result on to be
 * wrapped.
 */
#include "trdos_disk.h"

#include <stdexcept>

namespace imagebuilder {

namespace {

constexpr std::uint32_t SectorSize = 256;
constexpr std::uint32_t TrackSectors = 16;

void Put(Bytes& bytes, std::size_t at, const Bytes& part) {
    std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

// The mark takes room on the disk but is not part of the length in the catalogue: 256 bytes of
// BASIC with autostart 10 gain 80 AA 0A 00 and need two sectors, while the entry still says 256.
Bytes TrdosStored(const TrdosFile& file) {
    Bytes stored = file.data;
    if (file.type == 'B' && file.autostart) {
        stored.push_back(0x80);
        stored.push_back(0xAA);
        stored.push_back(static_cast<std::uint8_t>(*file.autostart));
        stored.push_back(static_cast<std::uint8_t>(*file.autostart >> 8));
    }
    return stored;
}

PlainDisk BuildTrdos(const TrdosDisk& spec) {
    if (spec.diskType < 0x16 || spec.diskType > 0x19)
        throw std::invalid_argument("TR-DOS disk type is 0x16 to 0x19");
    // 128 entries of 16 bytes fill sectors 0 to 7 exactly; one more would run into the information
    // sector, number 8.
    if (spec.files.size() > 128) throw std::invalid_argument("TR-DOS holds 128 files at most");
    PlainDisk disk;
    disk.cylinders = spec.diskType == 0x16 || spec.diskType == 0x18 ? 80 : 40;
    disk.heads = spec.diskType <= 0x17 ? 2 : 1;
    disk.sectors = TrackSectors;
    disk.sizeCode = 1;
    const std::uint32_t total = disk.cylinders * disk.heads * TrackSectors;
    disk.bytes.assign(std::size_t{total} * SectorSize, 0);

    std::uint32_t next = TrackSectors; // files start on the second track
    std::uint32_t deleted = 0;
    for (std::size_t i = 0; i < spec.files.size(); ++i) {
        const TrdosFile& file = spec.files[i];
        if (file.name.empty() || file.name.size() > 8)
            throw std::invalid_argument("a TR-DOS name has 1 to 8 characters: " + file.name);
        const Bytes stored = TrdosStored(file);
        // Rounds up to whole sectors: 300 bytes take 2, and an empty file takes none and leaves
        // the cursor where it is.
        const auto count =
            static_cast<std::uint32_t>((stored.size() + SectorSize - 1) / SectorSize);
        // The entry keeps the sector count in one byte, hence the limit of 255. A file may end
        // exactly at the end of the disk.
        if (count > 255 || next + count > total)
            throw std::invalid_argument("no room for TR-DOS file " + file.name);
        Put(disk.bytes, std::size_t{next} * SectorSize, stored);

        ByteWriter entry;
        entry.FixedText(file.name, 8, ' ').U8(static_cast<std::uint8_t>(file.type));
        if (file.type == 'B')
            entry.U16(static_cast<std::uint32_t>(file.data.size()))
                .U16(file.programLength.value_or(static_cast<std::uint16_t>(file.data.size())));
        else
            entry.U16(file.start).U16(static_cast<std::uint32_t>(file.data.size()));
        // Splits the linear number into sector and track: 55 becomes sector 7 of track 3, with the
        // sides counted as separate tracks.
        entry.U8(count).U8(next % TrackSectors).U8(next / TrackSectors);
        if (file.deleted) {
            entry.Data()[0] = 0x01;
            ++deleted;
        }
        Put(disk.bytes, i * 16, entry.Data());

        std::string shown = file.name;
        if (file.deleted) shown[0] = '?';
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        std::vector<std::uint32_t> sectors;
        for (std::uint32_t k = 0; k < count; ++k) sectors.push_back(next + k);
        disk.fileSectors.emplace_back(shown + "." + file.type, std::move(sectors));
        next += count;
    }

    ByteWriter info;
    info.Fill(0xE1);
    // These fields start at offset 0xE1, and together with the fill before them they make up
    // exactly 256 bytes.
    info.U8(next % TrackSectors).U8(next / TrackSectors).U8(spec.diskType);
    info.U8(static_cast<std::uint32_t>(spec.files.size())).U16(total - next).U8(0x10);
    info.Fill(2).Fill(9, ' ').Fill(1).U8(deleted).FixedText(spec.label, 8, ' ').Fill(3);
    Put(disk.bytes, 8 * SectorSize, info.Data());
    return disk;
}

TrdosDisk SampleTrdos(std::uint8_t diskType) {
    TrdosDisk disk;
    disk.diskType = diskType;
    disk.label = "SCOPE";
    // 10 PRINT "HELLO": a line, then one numeric variable (a = 1) and the end of variables.
    TrdosFile basic("hello", 'B', 0, {});
    // The line's length field, 9, covers the PRINT token to the 0x0D; with the 4 bytes before it
    // that makes the 13 of programLength. The variables take the other 7 bytes.
    basic.data = {0x00, 0x0A, 0x09, 0x00, 0xF5, 0x22, 'H',  'E',  'L',  'L',
                  'O',  0x22, 0x0D, 0x61, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80};
    basic.programLength = 13;
    basic.autostart = 10;
    TrdosFile screen("screen", 'C', 16384, PatternBytes(6912, 7));
    TrdosFile arrays("table", 'D', 0x5CCB, PatternBytes(300, 11));
    TrdosFile sequential("notes", '#', 0, PatternBytes(700, 13));
    TrdosFile old("old", 'C', 32768, PatternBytes(512, 17));
    old.deleted = true;
    TrdosFile code("game", 'C', 24576, PatternBytes(1000, 19));
    disk.files = {basic, screen, arrays, sequential, old, code};
    return disk;
}

Bytes BuildTrdosFromParams(const Params& params) {
    TrdosDisk disk = SampleTrdos(static_cast<std::uint8_t>(params.Int("type", 0x16)));
    if (params.Has("label")) disk.label = params.Text("label");
    return WrapFromParams(BuildTrdos(disk), params);
}

} // namespace imagebuilder
