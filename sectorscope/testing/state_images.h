// Tiny generated images, one per format, whose sectors carry every state the
// disk model knows, with the states each sector should get; and more images for
// which the builder tells what each sector is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
    // The same image, with what the builder made each sector to be.
    imagebuilder::BuiltDisk Built;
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
    image.truncateAt = imagebuilder::BuildFdi(image).size() - 256 - 256;
    auto built = imagebuilder::BuildFdiDisk(image);
    return {"states.fdi",
            built.Image,
            {{0, CrcError, DeletedData, ForeignId, RepeatedId, RepeatedId, LargeSize, DataShort,
              DataAbsent},
             {}},
            " SecNum-#",
            " TrkOffset-#",
            std::move(built)};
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
    auto built = td0::BuildDisk(image);
    return {"states.td0",
            built.Image,
            {{0, CrcError, DeletedData, NoIdField, DataAbsent, DataShort, DataLong, ForeignId,
              RepeatedId, RepeatedId, LargeSize},
             {}},
            " S-#",
            " SecNum-#",
            std::move(built)};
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
    auto built = imagebuilder::BuildDskDisk(params);
    return {"states.dsk",
            built.Image,
            {{0, CrcError, DeletedData, ForeignId, RepeatedId, RepeatedId, DataShort}, {}},
            " Id-#",
            " T-#",
            std::move(built)};
}

// EDSK lengths, which the data take in the block: 0 has no data, 1024 for a 512-byte
// sector holds more. Track 1 is unformatted.
inline StateImage EdskStates() {
    imagebuilder::Params params({{"tracks", "2"},
                                 {"sides", "1"},
                                 {"sectors", "5"},
                                 {"unformatted", "1"},
                                 {"st2", "0,20"},
                                 {"reallens", "512,512,0,1024,256"}});
    auto built = imagebuilder::BuildEdskDisk(params);
    return {"states.edsk", built.Image, {{0, CrcError, DataAbsent, DataLong, DataShort}, {}},
            " Id-#",       " T-#",      std::move(built)};
}

inline std::vector<StateImage> StateImages() {
    return {FdiStates(), TelediskStates(), DskStates(), EdskStates()};
}

// The builder's words for what it made, in the model's bits.
inline std::uint16_t ModelStates(std::uint16_t troubles) {
    static constexpr std::pair<imagebuilder::Trouble, SectorState> Pairs[] = {
        {imagebuilder::NoData, DataAbsent},        {imagebuilder::ShortData, DataShort},
        {imagebuilder::LongData, DataLong},        {imagebuilder::BadCrc, CrcError},
        {imagebuilder::DeletedMark, DeletedData},  {imagebuilder::IdMissing, NoIdField},
        {imagebuilder::SameIdOnTrack, RepeatedId}, {imagebuilder::OtherTrackId, ForeignId},
        {imagebuilder::SizeCodeOver6, LargeSize},  {imagebuilder::HeadOnlyId, OtherSideId},
    };
    std::uint16_t states = 0;
    for (const auto& [trouble, state] : Pairs)
        if (troubles & trouble) states |= state;
    return states;
}

inline imagebuilder::FdiSector IdSector(std::uint8_t C, std::uint8_t H, std::uint8_t R,
                                        std::uint8_t N, std::uint8_t flags) {
    auto sector = FdiSector(R, N, flags, C);
    sector.H = H;
    return sector;
}

// Ids that differ from another's in C or H alone, a track whose ids repeat the
// previous track's, and size codes at the edges of the CRC bits (5) and of "above 6".
inline imagebuilder::BuiltDisk IdsFdi() {
    imagebuilder::FdiImage image;
    image.cylinders = 2;
    image.heads = 2;
    image.tracks.resize(4);
    image.tracks[0].sectors = {IdSector(0, 0, 1, 2, 0x04), IdSector(1, 0, 1, 2, 0x04),
                               IdSector(0, 1, 1, 2, 0x04), IdSector(0, 0, 2, 6, 0x01),
                               IdSector(0, 0, 3, 5, 0x20), IdSector(0, 0, 4, 5, 0x01),
                               IdSector(0, 0, 5, 7, 0x00), IdSector(0, 0, 6, 7, 0x02)};
    image.tracks[1].sectors = {IdSector(0, 0, 1, 2, 0x04), IdSector(0, 1, 1, 2, 0x04)};
    image.tracks[2].sectors = {IdSector(1, 0, 1, 2, 0x04), IdSector(1, 0, 2, 2, 0x84),
                               IdSector(1, 0, 2, 2, 0x04), IdSector(1, 0, 3, 0, 0x01)};
    return imagebuilder::BuildFdiDisk(image);
}

struct BuiltImage {
    std::string FileName;
    imagebuilder::BuiltDisk Built;
    // As the state images were written to be, where given.
    std::vector<std::vector<std::uint16_t>> States;
};

// The state images and more, each with what the builder made its sectors to be.
inline std::vector<BuiltImage> BuiltImages() {
    std::vector<BuiltImage> images;
    for (auto& image : StateImages())
        images.push_back({image.FileName, std::move(image.Built), image.States});
    images.push_back({"ids.fdi", IdsFdi(), {}});
    // Sector 0 of every track has C 0: of another track from cylinder 1 on, and there the
    // same id as on the track before.
    images.push_back({"ids.dsk",
                      imagebuilder::BuildDskDisk(imagebuilder::Params({{"tracks", "2"},
                                                                       {"sides", "2"},
                                                                       {"sectors", "3"},
                                                                       {"cids", "0"},
                                                                       {"codes", "2,6,2"},
                                                                       {"st2", "0,0,40"}})),
                      {}});
    // Data of other lengths than their size codes give, one after another.
    images.push_back(
        {"lengths.edsk",
         imagebuilder::BuildEdskDisk(imagebuilder::Params({{"tracks", "1"},
                                                           {"sectors", "5"},
                                                           {"codes", "2,2,2,2,1"},
                                                           {"reallens", "256,0,1024,512,128"}})),
         {}});
    // Ids 1, 4, 7, 2, 5, 8, 3, 6, 9: the first and the last as if they counted up.
    images.push_back(
        {"interleaved.fdi",
         imagebuilder::BuildFdiDisk(imagebuilder::FdiFromParams(imagebuilder::Params(
             {{"cylinders", "2"}, {"sectors", "9"}, {"interleave", "3"}, {"flags", "4"}}))),
         {}});
    // Ids from 0xFB on, wrapping to 0 after 0xFF.
    images.push_back(
        {"wrapping.fdi",
         imagebuilder::BuildFdiDisk(imagebuilder::FdiFromParams(imagebuilder::Params(
             {{"cylinders", "1"}, {"sectors", "9"}, {"firstid", "0xFB"}, {"flags", "4"}}))),
         {}});
    return images;
}

} // namespace sectorscope::testing
