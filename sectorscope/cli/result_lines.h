// A drop's result as the console shows it besides the report: one row of the
// summary table, or one JSON line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "sectorscope/dispatch.h"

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

nlohmann::ordered_json JsonOf(const std::string& file, const DropResult& result);
// JsonOf as one line. `sectors`: with a last field "disk" whose "tracks" list the disk
// model, every sector in it, written as they are made: where the line would pass `limit`
// bytes the list ends, and "disk" gets "cut", which says how many tracks it lists; that
// text is returned, empty when nothing was cut.
std::string PrintJson(std::ostream& out, const std::string& file, const DropResult& result,
                      bool sectors, std::uint64_t limit);
// Sectors per state, by the states' words (none for a good disk); null without a disk.
nlohmann::ordered_json StatesJson(const DiskModel& disk);

// One fixed-width row per file under a heading row, then a totals line.
class SummaryTable {
  public:
    explicit SummaryTable(std::ostream& out) : out_(out) {}
    void Heading();
    // `first`: what the note tells before the rest, when it is not empty.
    void Row(const std::string& file, const DropResult& result, std::string_view first = {});
    // `outputsPassedOver`: the walks' own outputs, counted when there were any.
    void Totals(std::size_t outputsPassedOver = 0);

  private:
    std::ostream& out_;
    std::size_t files_ = 0;
    std::array<std::size_t, 5> outcomes_{};
    std::array<std::size_t, 6> formats_{};
};

} // namespace sectorscope::cli
