#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kest4 {

// The state of one Start round.
enum class RoundOutcome { Ready, Cancelled, BadData, NotFound };

inline constexpr std::string_view kCancelledMessage =
    "You have to select a file of phrases. You appear to have cancelled the selection process. "
    "Click Start Round.";
inline constexpr std::string_view kNotFoundMessage =
    "The data file with the phrases to be presented to the user could not be found.";
inline constexpr std::string_view kSeeHelpMessage =
    "See help file for details of creating one. One is supplied with the shareware version.";

// The messages a round start that did not reach Ready shows, in order.
std::vector<std::string> outcomeMessages(RoundOutcome outcome);

// The one message for a question file named on the command line that does not exist.
std::string directFileMissingMessage(const std::string &questionFile);

// Whether a round start asks for (and loads) a question file: always, unless
// the file is opened directly and one is named already.
constexpr bool roundNeedsFile(bool questionFileNamed, bool directFile) {
    return !questionFileNamed || !directFile;
}

} // namespace kest4
