#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// The state of one Start round.
enum class RoundOutcome {
    Ready,
    Cancelled,
    BadData,
    NotFound,
    Unreadable, // the file could not be read; its error has been shown
    Ended,      // the end of the program has been requested
};

// The messages a round start that did not reach Ready shows, in order.
// Unreadable and Ended show none of their own.
std::vector<std::string> outcomeMessages(RoundOutcome outcome);

// Whether a round start asks for (and loads) a question file: always, unless
// the file is opened directly and its lines are loaded already. A direct file
// that could not be read is read again, so that mending it and starting a
// round helps.
constexpr bool roundNeedsFile(bool listLoaded, bool directFile) {
    return !listLoaded || !directFile;
}

} // namespace kest4
