// The parameters of the 800 KB Korvet disk: 158 data tracks of 5120 bytes hold exactly 395
// blocks of 2048 bytes, the two directory blocks exactly 128 entries.
#pragma once

#include "headwarden/disk_params.h"

namespace headwarden::testing {

inline DiskParams KorvetParams() {
    DiskParams p;
    p.len = 3;
    p.den = 1;
    p.sec = 5;
    p.trk = 80;
    p.spt = 40;
    p.bsh = 4;
    p.blm = 15;
    p.exm = 0;
    p.dsm = 394;
    p.drm = 127;
    p.al = 0x00C0;
    p.cks = 32;
    p.off = 2;
    return p;
}

} // namespace headwarden::testing
