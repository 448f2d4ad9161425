// --convert: each file's disk written in another format beside it or under --out,
// and what is told of it instead of the report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "folder_walk.h"
#include "sectorscope/convert/convert.h"

namespace sectorscope::cli {

class Converter {
  public:
    // True when `target`, made for `file`, is another file the run reads.
    using InputCheck = std::function<bool(const FileToHandle& file, const std::string& target)>;

    // `outFolder` empty: each target beside its image.
    Converter(convert::Target target, std::string outFolder, InputCheck isInput = {})
        : target_(target), outFolder_(std::move(outFolder)), isInput_(std::move(isInput)) {}

    // The drop's disk converted; a file error is kept in the result's Error.
    convert::ConversionResult Convert(const FileToHandle& file, const DropResult& drop);
    // The target's name for a file: beside it, or under the out folder where a walk
    // found it (the folder walked standing for the out folder).
    std::string TargetFor(const FileToHandle& file) const;

  private:
    convert::Target target_;
    std::string outFolder_;
    InputCheck isInput_;
    // The targets this run wrote: a second file never replaces one.
    std::vector<std::string> written_;
};

// What is printed for the file in place of its report: where the target went and
// each loss, or why it was not converted.
std::vector<std::string> ConversionLines(const convert::ConversionResult& result);
// The exit status the conversion alone gives.
int ConversionStatus(const convert::ConversionResult& result);
// "converted", "not_converted" and "lost" added to a file's JSON object.
void AddConversionJson(nlohmann::ordered_json& json, const convert::ConversionResult& result);
// The summary's cell: "none", "N kinds", "refused", "error".
std::string LostCell(const convert::ConversionResult& result);

} // namespace sectorscope::cli
