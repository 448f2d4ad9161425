// The CP/M disk parameters of a Korvet header, as the reader keeps them.
#pragma once

#include <cstdint>

namespace headwarden {

struct DiskParams {
    std::uint8_t len = 0;
    std::uint8_t den = 0;
    std::uint16_t sec = 0;
    std::uint16_t trk = 0;
    std::uint16_t spt = 0;
    std::uint8_t bsh = 0;
    std::uint8_t blm = 0;
    std::uint8_t exm = 0;
    std::uint16_t dsm = 0;
    std::uint16_t drm = 0;
    std::uint16_t al = 0;
    std::uint16_t cks = 0;
    std::uint16_t off = 0;
};

} // namespace headwarden
