/*
 * Turns the parsed Teledisk header, comment, track and sector records into report text.
 * HeaderLines and CommentDateLine return plain strings, while TrackLine and SectorLine join
 * literals and fixed-width hex fields into a LineText. Nothing here reads the file or keeps state,
 * so the caller decides which lines appear and in what order.
 */
#include "td0_lines.h"

#include "sectorscope/report/number_text.h"

namespace sectorscope::teledisk {

namespace {

// Pads below ten and never cuts: 7 gives "07", 12 stays "12".
std::string Dec2(int value) {
    std::string text = std::to_string(value);
    if (value < 10) text.insert(text.begin(), '0');
    return text;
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

} // namespace

// The first line claims a good signature without looking at it, so the signature must be checked
// before this is called.
std::vector<std::string> HeaderLines(const TTD0Header& header) {
    return {
        "Teledisk signature - OK!",
        !header.Packed()     ? "LZSS pack - Off."
        : header.LzwPacked() ? "LZW pack - On."
                             : "LZSS pack - On.",
        "Volume Number - #" + Hex2(header.Volume()),
        "Volume Signature - #" + Hex2(header.VolumeSig()),
        header.Version() == 21 ? "Teledisk Version - 2.11 - 2.16" : "Teledisk Version - unknown.",
        "Disk Density - #" + Hex2(header.Density()),
        DriveTypeLine(header.DriveType()),
        header.HasComment() ? "Comment - Present." : "Comment - Absent.",
        "DOS mode - #" + Hex2(header.DosMode()),
        "Heads num - #" + Hex2(header.Heads()),
    };
}

// Year counts from 1900 and Month from 0, but Day is printed as stored: 99, 11, 31 gives
// "1999.12.31".
std::string CommentDateLine(const TTD0CommentHeader& comment) {
    return "Comment Date/Time - " + std::to_string(comment.Year + 1900) + "." +
           Dec2(comment.Month + 1) + "." + Dec2(comment.Day) + " " + Dec2(comment.Hour) + ":" +
           Dec2(comment.Minute) + ":" + Dec2(comment.Second);
}

common::LineText TrackLine(const TTD0Track& track) {
    return JoinLine("C-#", HexField{track.Cyl(), 2}, " H-#", HexField{track.Head(), 2}, " SecNum-#",
                    HexField{track.SecCount(), 2});
}

common::LineText SectorLine(const TTD0Sector& sector) {
    return JoinLine("C-#", HexField{sector.C, 2}, " H-#", HexField{sector.H, 2}, " S-#",
                    HexField{sector.R, 2}, " SecLen-#", HexField{sector.Size(), 6},
                    " Data Type: Real");
}

} // namespace sectorscope::teledisk
