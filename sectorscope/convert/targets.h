// The formats a disk can be converted to, each with the word that names it on a
// command line, its name in the loss account and its file's extension.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace sectorscope::convert {

enum class Target { Edsk, Fdi, Raw };

struct TargetInfo {
    Target Kind;
    // "edsk", "fdi", "img".
    std::string_view Word;
    // As the loss account and the messages name it.
    std::string_view Name;
    std::string_view Extension;
};

std::span<const TargetInfo> Targets();
const TargetInfo& InfoOf(Target target);
std::optional<Target> TargetOfWord(std::string_view word);

} // namespace sectorscope::convert
