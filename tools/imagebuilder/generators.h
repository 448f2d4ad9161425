// The image kinds the builder knows, each made from key=value parameters.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"

namespace imagebuilder {

class Params {
  public:
    Params() = default;
    explicit Params(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    // "key=value" arguments; throws std::invalid_argument on a malformed one.
    static Params Parse(const std::vector<std::string>& arguments);

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Text(const std::string& key, const std::string& fallback = {}) const;
    // Decimal, or hex with a 0x prefix.
    long long Int(const std::string& key, long long fallback) const;
    Params& Set(const std::string& key, const std::string& value);

  private:
    std::map<std::string, std::string> values_;
};

struct Generator {
    std::string name;
    std::string help;
    std::function<Bytes(const Params&)> build;
};

const std::vector<Generator>& Generators();
const Generator* FindGenerator(const std::string& name);

struct Sample {
    std::string fileName;
    std::string generator;
    Params params;
};

// The images that ship as the bundled demonstration.
std::vector<Sample> Samples();

} // namespace imagebuilder
