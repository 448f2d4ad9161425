// A drop's result as the console shows it besides the report: one row of the
// summary table, or one JSON line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sectorscope/convert/convert.h"
#include "sectorscope/dispatch.h"

namespace sectorscope::cli {
struct ImageFiles;
}

namespace sectorscope::cli {

// "ok", "stopped", "ignored" or "error".
std::string_view OutcomeWord(DropOutcome outcome);
// As the summary shows it: "rebuilt" for a rebuild that replaced an image.
std::string_view SummaryWord(const DropResult& result);
// The exit status the file alone would give.
int ExitStatusOf(const DropResult& result);
// The note of a file's summary row (and of its row on the page), before it is fitted.
std::string SummaryNote(const std::string& file, const DropResult& result);
// Why a file was stopped or ignored as the notes tell it: a rebuild stopped by its log
// names the log's line and what it expected there before its stop line.
std::string ReasonNote(const DropResult& result);

// `conversion`: the file's, which its status counts and its last fields tell.
nlohmann::ordered_json JsonOf(const std::string& file, const DropResult& result,
                              const convert::ConversionResult* conversion = nullptr);
// JsonOf as one line. `sectors`: with a last field "disk" whose "tracks" list the disk
// model, every sector in it, written as they are made: where the line would pass `limit`
// bytes the list ends, and "disk" gets "cut", which says how many tracks it lists; that
// text is returned, empty when nothing was cut. `files`: the object "files" comes before
// "disk" (with --files: the catalogue, or null).
std::string PrintJson(std::ostream& out, const std::string& file, const DropResult& result,
                      bool sectors, std::uint64_t limit,
                      const convert::ConversionResult* conversion = nullptr,
                      const nlohmann::ordered_json* files = nullptr);
// Sectors per state, by the states' words (none for a good disk); null without a disk.
nlohmann::ordered_json StatesJson(const DiskModel& disk);

// One fixed-width row per file under a heading row, then a totals line. `files`: with the
// columns "files" and "damaged" (files proper, and those of them not intact).
class SummaryTable {
  public:
    // `converting`: a column says what each conversion lost, the totals count them.
    explicit SummaryTable(std::ostream& out, bool converting = false, bool files = false)
        : out_(out), converting_(converting), withFiles_(files) {}
    void Heading();
    // `first`: what the note tells before the rest, when it is not empty. `conversion`: the
    // file's, when converting; `files`: the image's catalogue, null where none was read.
    void Row(const std::string& file, const DropResult& result, std::string_view first = {},
             const convert::ConversionResult* conversion = nullptr,
             const ImageFiles* files = nullptr);
    // `outputsPassedOver`: the walks' own outputs, counted when there were any.
    void Totals(std::size_t outputsPassedOver = 0);

  private:
    void Print(std::vector<std::string> cells, std::string_view file);

    std::ostream& out_;
    bool converting_;
    bool withFiles_;
    std::uint64_t catalogued_ = 0;
    std::uint64_t damaged_ = 0;
    std::size_t files_ = 0;
    std::array<std::size_t, 5> outcomes_{};
    std::array<std::size_t, 6> formats_{};
    std::size_t converted_ = 0;
    std::size_t withLosses_ = 0;
    std::size_t notConverted_ = 0;
};

} // namespace sectorscope::cli
