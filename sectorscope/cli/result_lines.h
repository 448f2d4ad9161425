// A drop's result as the console shows it besides the report: one row of the
// summary table, or one JSON line.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sectorscope/convert/convert.h"
#include "sectorscope/dispatch.h"

namespace sectorscope::cli {

// "ok", "stopped", "ignored" or "error".
std::string_view OutcomeWord(DropOutcome outcome);
// As the summary shows it: "rebuilt" for a rebuild that replaced an image.
std::string_view SummaryWord(const DropResult& result);
// The exit status the file alone would give.
int ExitStatusOf(const DropResult& result);

// `sectors`: with a last field "disk" whose "tracks" list the disk model, every sector in it.
// `conversion`: the file's, which its status counts and fields before "disk" tell.
nlohmann::ordered_json JsonOf(const std::string& file, const DropResult& result,
                              bool sectors = false,
                              const convert::ConversionResult* conversion = nullptr);
// Each track of the model in image order with its sectors.
nlohmann::ordered_json TracksJson(const DiskModel& disk);

// One fixed-width row per file under a heading row, then a totals line.
class SummaryTable {
  public:
    // converting: a column says what each conversion lost, the totals count them.
    explicit SummaryTable(std::ostream& out, bool converting = false)
        : out_(out), converting_(converting) {}
    void Heading();
    // `conversion`: the file's, when converting.
    void Row(const std::string& file, const DropResult& result,
             const convert::ConversionResult* conversion = nullptr);
    // `outputsPassedOver`: the walks' own outputs, counted when there were any.
    void Totals(std::size_t outputsPassedOver = 0);

  private:
    void Print(std::vector<std::string> cells, std::string_view file);

    std::ostream& out_;
    bool converting_;
    std::size_t files_ = 0;
    std::array<std::size_t, 5> outcomes_{};
    std::array<std::size_t, 6> formats_{};
    std::size_t converted_ = 0;
    std::size_t withLosses_ = 0;
    std::size_t notConverted_ = 0;
};

} // namespace sectorscope::cli
