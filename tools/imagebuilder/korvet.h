// Disk images carrying the Korvet CP/M header in their first 32 bytes, plain
// or wrapped as the data area of an FDI image.
#pragma once

#include "bytes.h"
#include "generators.h"

namespace imagebuilder {

// The 32 header bytes. Keys: len den sec trk spt bsh blm exm dsm drm al cks off
// (defaults: an 800 KB Korvet disk), lead=TEXT (bytes 0-9), checksum=right|wrong
// or sum=N (byte 31 as given).
Bytes KorvetHeader(const Params& params);

// The header at offset 0 of a disk of size=N bytes (default: the whole
// geometry), filled with fill=B (0xE5); files=A.TXT,B.COM writes a CP/M
// directory on track `off` with one small text file each.
Bytes BuildKorvet(const Params& params);

// The plain image as the data area of an FDI image, with its track table when
// the size fits the geometry. datastart=N moves the data area (the value at
// offset 10); length=N cuts or pads the file; signature=TEXT replaces "FDI".
Bytes BuildKorvetFdi(const Params& params);

} // namespace imagebuilder
