#include "generators.h"

#include <stdexcept>

#include "td0.h"

namespace imagebuilder {

Params Params::Parse(const std::vector<std::string>& arguments) {
    Params params;
    for (const auto& argument : arguments) {
        const auto eq = argument.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::invalid_argument("expected key=value, got \"" + argument + "\"");
        params.values_[argument.substr(0, eq)] = argument.substr(eq + 1);
    }
    return params;
}

std::string Params::Text(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

long long Params::Int(const std::string& key, long long fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    std::size_t used = 0;
    const long long value = std::stoll(it->second, &used, 0);
    if (used != it->second.size())
        throw std::invalid_argument("not a number for " + key + ": " + it->second);
    return value;
}

Params& Params::Set(const std::string& key, const std::string& value) {
    values_[key] = value;
    return *this;
}

namespace {

// Any bytes: for files of no known format.
Bytes BuildRaw(const Params& params) {
    ByteWriter out;
    out.Text(params.Text("text"));
    const auto size = static_cast<std::size_t>(params.Int("size", 0));
    if (out.Size() < size)
        out.Fill(size - out.Size(), static_cast<std::uint8_t>(params.Int("fill", 0)));
    return out.Data();
}

} // namespace

const std::vector<Generator>& Generators() {
    static const std::vector<Generator> generators = {
        {"raw", "text=BYTES size=N fill=B: the text, then fill bytes up to size", BuildRaw},
        {"td0",
         "cylinders=40 heads=2 sectors=9 n=2 encoding=-1|0|1|2 packed=0|1 comment=TEXT "
         "(| for a line break) volume=0 density=0 drive=1 version=0x15 headercrc=N badtrack=K "
         "seed=1: a Teledisk image, sectors 1..n",
         td0::BuildFromParams},
    };
    return generators;
}

const Generator* FindGenerator(const std::string& name) {
    for (const auto& generator : Generators())
        if (generator.name == name) return &generator;
    return nullptr;
}

std::vector<Sample> Samples() {
    return {
        {"unknown.bin", "raw", Params({{"text", "NOT AN IMAGE"}, {"size", "64"}})},
        {"sample.td0", "td0",
         Params({{"packed", "1"}, {"comment", "Sample disk|Teledisk, compressed"}})},
        {"plain.td0", "td0", Params({{"cylinders", "2"}, {"heads", "1"}, {"encoding", "-1"}})},
    };
}

} // namespace imagebuilder
