#include "listing.h"

#include <nlohmann/json.hpp>

namespace common::files {

namespace {

std::string Number(std::uint64_t value) {
    return std::to_string(value);
}

std::string TroubledText(const Volume& volume, std::uint32_t index) {
    const VolumeSector& sector = volume.Sector(index);
    std::string text = SectorPlace(sector) + " " + TroubleText(sector.Trouble);
    if (!sector.Trouble) text += "short data";
    if (sector.Line != NoReportLine) text += " (line " + Number(sector.Line + 1ull) + ")";
    return text;
}

std::string VerdictText(const Volume& volume, const CatalogueFile& file) {
    std::string text = VerdictWord(file.Judgement);
    if (file.MissingBytes) text += ": " + Number(file.MissingBytes) + " bytes not in the image";
    for (std::size_t i = 0; i < file.Troubled.size(); ++i)
        text +=
            (i == 0 && !file.MissingBytes ? ": " : "; ") + TroubledText(volume, file.Troubled[i]);
    return text;
}

} // namespace

std::string SectorPlace(const VolumeSector& sector) {
    return Number(sector.C) + "/" + Number(sector.H) + "/" + Number(sector.R);
}

std::vector<std::string> CatalogueLines(const Volume& volume, const Catalogue& catalogue) {
    if (!catalogue.Recognised()) return {std::string(NoFileSystemLine)};
    std::vector<std::string> lines = {"File system: " + catalogue.System};
    if (!catalogue.Label.empty()) lines.push_back("Label: " + catalogue.Label);
    for (const auto& detail : catalogue.Details) lines.push_back(detail);
    std::uint64_t bytes = 0, damaged = 0, incomplete = 0;
    for (const CatalogueFile& file : catalogue.Files) {
        std::string line =
            file.User >= 0 ? Number(static_cast<std::uint64_t>(file.User)) + ":" : file.Type;
        line.resize(std::max<std::size_t>(line.size() + 1, 4), ' ');
        std::string size = Number(file.Size);
        line += std::string(size.size() < 9 ? 9 - size.size() : 0, ' ') + size + "  " + file.Name;
        if (file.ReadOnly) line += " [read-only]";
        if (file.System) line += " [system]";
        if (!file.Details.empty()) line += " (" + file.Details + ")";
        line += "  " + VerdictText(volume, file);
        lines.push_back(line);
        bytes += file.Size;
        damaged += file.Judgement == Verdict::Damaged;
        incomplete += file.Judgement == Verdict::Incomplete;
    }
    lines.push_back(Number(catalogue.Files.size()) + " files, " + Number(bytes) + " bytes, " +
                    Number(damaged) + " damaged, " + Number(incomplete) + " incomplete; " +
                    Number(catalogue.FreeBytes) + " bytes free");
    for (const auto& warning : catalogue.Warnings) lines.push_back("Warning: " + warning);
    return lines;
}

nlohmann::ordered_json CatalogueJson(const Volume& volume, const Catalogue& catalogue) {
    using nlohmann::ordered_json;
    if (!catalogue.Recognised()) return {{"system", nullptr}};
    ordered_json entries = ordered_json::array();
    for (const CatalogueFile& file : catalogue.Files) {
        ordered_json sectors = ordered_json::array();
        std::uint32_t last = NoSector - 1;
        for (const FilePiece& piece : file.Pieces) {
            if (piece.Sector == last && piece.Sector != NoSector) continue;
            last = piece.Sector;
            if (piece.Sector == NoSector || piece.Sector >= volume.Sectors().size()) {
                sectors.push_back(nullptr);
                continue;
            }
            const VolumeSector& s = volume.Sector(piece.Sector);
            sectors.push_back({s.C, s.H, s.R});
        }
        ordered_json troubled = ordered_json::array();
        for (const std::uint32_t index : file.Troubled) {
            const VolumeSector& s = volume.Sector(index);
            troubled.push_back({{"c", s.C},
                                {"h", s.H},
                                {"r", s.R},
                                {"trouble", TroubleText(s.Trouble)},
                                {"line", s.Line == NoReportLine ? ordered_json(nullptr)
                                                                : ordered_json(s.Line + 1ull)}});
        }
        entries.push_back(
            {{"name", file.Name},
             {"user", file.User >= 0 ? ordered_json(file.User) : ordered_json(nullptr)},
             {"size", file.Size},
             {"read_only", file.ReadOnly},
             {"system", file.System},
             {"verdict", VerdictWord(file.Judgement)},
             {"missing_bytes", file.MissingBytes},
             {"sectors", sectors},
             {"troubled", troubled}});
    }
    return {{"system", catalogue.System},     {"label", catalogue.Label},
            {"details", catalogue.Details},   {"free", catalogue.FreeBytes},
            {"warnings", catalogue.Warnings}, {"entries", entries}};
}

} // namespace common::files
