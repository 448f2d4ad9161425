// Tiny generated images, one per format, whose sectors carry every state the
// disk model knows, with the states each sector should get.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sectorscope/disk_model.h"
#include "tools/imagebuilder/dsk.h"
#include "tools/imagebuilder/fdi.h"
#include "tools/imagebuilder/td0.h"

namespace sectorscope::testing {

struct StateImage {
    std::string FileName;
    imagebuilder::Bytes Bytes;
    // Per track in image order: each sector's states; no sectors: unformatted.
    std::vector<std::vector<std::uint16_t>> States;
    // The label before R on a sector's report line, and a text only its track's line holds.
    std::string SectorIdLabel;
    std::string TrackLineLabel;
};

inline imagebuilder::FdiSector FdiSector(std::uint8_t R, std::uint8_t N, std::uint8_t flags,
                                         std::uint8_t C = 0) {
    imagebuilder::FdiSector sector;
    sector.C = C;
    sector.R = R;
    sector.N = N;
    sector.Flags = flags;
    return sector;
}

// Flags bit N: the CRC passed at that size; bit 7: deleted. The file ends
// half-way into R7's data, so R8 has none.
inline StateImage FdiStates() {
    imagebuilder::FdiImage image;
    image.cylinders = 2;
    image.heads = 1;
    image.tracks.resize(2);
    image.tracks[0].sectors = {
        FdiSector(1, 2, 0x04),    FdiSector(2, 2, 0x00), FdiSector(3, 2, 0x84),
        FdiSector(4, 2, 0x04, 5), FdiSector(5, 2, 0x04), FdiSector(5, 2, 0x04),
        FdiSector(6, 7, 0x01),    FdiSector(7, 2, 0x04), FdiSector(8, 1, 0x02)};
    auto bytes = imagebuilder::BuildFdi(image);
    bytes.resize(bytes.size() - 256 - 256);
    return {"states.fdi",
            bytes,
            {{0, CrcError, DeletedData, ForeignId, RepeatedId, RepeatedId, LargeSize, DataShort,
              DataAbsent},
             {}},
            " SecNum-#",
            " TrkOffset-#"};
}

inline imagebuilder::td0::Sector TdSector(std::uint8_t R, std::uint8_t N, std::uint8_t flags,
                                          imagebuilder::Bytes block, std::uint8_t C = 0) {
    imagebuilder::td0::Sector sector;
    sector.C = C;
    sector.R = R;
    sector.N = N;
    sector.Flags = flags;
    sector.block = std::move(block);
    return sector;
}

// Flags 0x02 CRC error, 0x04 deleted, 0x40 no ID field, 0x20 no data block;
// a repeated pair yields fewer or more bytes than the size code gives.
inline StateImage TelediskStates() {
    namespace td0 = imagebuilder::td0;
    const auto raw = td0::RawBlock(imagebuilder::PatternBytes(512, 7));
    td0::Image image;
    td0::Track track;
    track.sectors = {TdSector(1, 2, 0x00, raw),
                     TdSector(2, 2, 0x02, raw),
                     TdSector(3, 2, 0x04, raw),
                     TdSector(4, 2, 0x40, raw),
                     TdSector(5, 2, 0x20, {}),
                     TdSector(6, 2, 0x00, td0::RepeatBlock(100, 1, 2)),
                     TdSector(7, 1, 0x00, td0::RepeatBlock(200, 1, 2)),
                     TdSector(8, 2, 0x00, raw, 3),
                     TdSector(9, 2, 0x00, raw),
                     TdSector(9, 2, 0x00, raw),
                     TdSector(10, 7, 0x00, td0::RepeatBlock(8192, 1, 2))};
    image.tracks.push_back(track);
    td0::Track empty;
    empty.Cyl = 1;
    image.tracks.push_back(empty);
    return {"states.td0",
            td0::Build(image),
            {{0, CrcError, DeletedData, NoIdField, DataAbsent, DataShort, DataLong, ForeignId,
              RepeatedId, RepeatedId, LargeSize},
             {}},
            " S-#",
            " SecNum-#"};
}

// ST1 or ST2 0x20: data error; ST2 0x40: deleted. The block of each track
// ends 100 bytes into its seventh sector's data. Side 1 has no sectors.
inline StateImage DskStates() {
    imagebuilder::Params params({{"tracks", "1"},
                                 {"sides", "2"},
                                 {"sectors", "7"},
                                 {"side1sectors", "0"},
                                 {"ids", "1,2,3,4,5,5,6"},
                                 {"cids", "0,0,0,9"},
                                 {"st1", "0,20"},
                                 {"st2", "0,0,40"},
                                 {"tracksize", std::to_string(0x100 + 6 * 512 + 100)}});
    return {"states.dsk",
            imagebuilder::BuildDsk(params),
            {{0, CrcError, DeletedData, ForeignId, RepeatedId, RepeatedId, DataShort}, {}},
            " Id-#",
            " T-#"};
}

// EDSK lengths: 0 has no data, 1024 for a 512-byte sector holds more. Track 1 is unformatted.
inline StateImage EdskStates() {
    imagebuilder::Params params({{"tracks", "2"},
                                 {"sides", "1"},
                                 {"sectors", "5"},
                                 {"unformatted", "1"},
                                 {"st2", "0,20"},
                                 {"reallens", "512,512,0,1024,256"}});
    return {"states.edsk",
            imagebuilder::BuildEdsk(params),
            {{0, CrcError, DataAbsent, DataLong, DataShort}, {}},
            " Id-#",
            " T-#"};
}

inline std::vector<StateImage> StateImages() {
    return {FdiStates(), TelediskStates(), DskStates(), EdskStates()};
}

} // namespace sectorscope::testing
