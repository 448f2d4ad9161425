#include "catalogue.h"

#include <algorithm>
#include <cstring>

namespace common::files {

const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
    case Verdict::Intact:
        return "intact";
    case Verdict::Damaged:
        return "damaged";
    case Verdict::Incomplete:
        return "incomplete";
    }
    return "";
}

namespace {

void JudgeFile(const Volume& volume, CatalogueFile& file) {
    file.Troubled.clear();
    file.MissingBytes = 0;
    bool missing = false;
    for (const FilePiece& piece : file.Pieces) {
        if (piece.Sector == NoSector || piece.Sector >= volume.Sectors().size()) {
            missing = true;
            file.MissingBytes += piece.Length;
            continue;
        }
        const VolumeSector& sector = volume.Sector(piece.Sector);
        const std::uint64_t held = sector.Data.size();
        const std::uint64_t end = std::uint64_t{piece.Offset} + piece.Length;
        // Counts just the part past the held bytes: offset 128, length 128 and 200 bytes held give
        // 256 - 200 = 56. The max keeps a piece that starts beyond them from counting more than
        // its own length.
        if (end > held) file.MissingBytes += end - std::max<std::uint64_t>(held, piece.Offset);
        const bool unheld = end > held;
        if ((sector.Trouble || unheld) && std::find(file.Troubled.begin(), file.Troubled.end(),
                                                    piece.Sector) == file.Troubled.end())
            file.Troubled.push_back(piece.Sector);
    }
    // An absent sector outweighs trouble; a sector that is merely short gives Damaged, though its
    // lost bytes are in MissingBytes.
    file.Judgement = missing                  ? Verdict::Incomplete
                     : !file.Troubled.empty() ? Verdict::Damaged
                                              : Verdict::Intact;
}

} // namespace

void Judge(const Volume& volume, Catalogue& catalogue) {
    for (CatalogueFile& file : catalogue.Files) JudgeFile(volume, file);
}

std::vector<std::uint8_t> FileBytes(const Volume& volume, const CatalogueFile& file) {
    std::vector<std::uint8_t> bytes;
    // The smaller figure is reserved, so a huge Size in a directory cannot ask for more than the
    // volume's nominal size.
    bytes.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.Size, volume.NominalBytes())));
    for (const FilePiece& piece : file.Pieces) {
        const std::size_t at = bytes.size();
        bytes.resize(at + piece.Length, 0);
        if (piece.Sector == NoSector || piece.Sector >= volume.Sectors().size()) continue;
        const auto data = volume.Sector(piece.Sector).Data;
        // Keeps the subtraction below from wrapping; the zeros from resize stay.
        if (piece.Offset >= data.size()) continue;
        const std::size_t count = std::min<std::size_t>(piece.Length, data.size() - piece.Offset);
        std::memcpy(bytes.data() + at, data.data() + piece.Offset, count);
    }
    return bytes;
}

} // namespace common::files
