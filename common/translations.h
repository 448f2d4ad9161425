// Translated texts for windows without Qt's translation system: tables generated at build time
// from the same .ts files that the Qt windows use.
#pragma once

#include <span>
#include <string_view>

namespace common {

struct Translation {
    std::string_view context;
    std::string_view source;
    std::string_view translation;
};

// As Qt looks it up: the translation of `source` in `context`, or `source` itself.
inline std::string_view Translate(std::span<const Translation> table, std::string_view context,
                                  std::string_view source) {
    for (const auto& entry : table)
        if (entry.context == context && entry.source == source) return entry.translation;
    return source;
}

} // namespace common
