#pragma once

#include <string_view>

namespace kest4 {

inline constexpr char kSeparator = '|';

// The parts of a phrase line: its kind letter (byte 1), the phrase text up
// to the first separator, and the explanation after it (further separators
// included). Nothing is trimmed; an empty explanation counts as none.
struct PhraseParts {
    char kind = '\0';
    std::string_view phrase;
    std::string_view explanation;
};

constexpr PhraseParts splitPhraseLine(std::string_view line) {
    PhraseParts parts;
    if (line.empty())
        return parts;
    parts.kind = line.front();
    const std::string_view text = line.substr(1);
    const std::size_t bar = text.find(kSeparator);
    if (bar == std::string_view::npos) {
        parts.phrase = text;
    } else {
        parts.phrase = text.substr(0, bar);
        parts.explanation = text.substr(bar + 1);
    }
    return parts;
}

} // namespace kest4
