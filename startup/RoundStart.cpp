/*
 * Maps a round outcome to the messages it shows: Ready, Unreadable and Ended give none, and
 * NotFound gives two in order.
 */
#include "RoundStart.h"

#include "Texts.h"

namespace kest4 {

std::vector<std::string> outcomeMessages(RoundOutcome outcome) {
    switch (outcome) {
    case RoundOutcome::Ready:
    case RoundOutcome::Unreadable:
    case RoundOutcome::Ended:
        return {};
    case RoundOutcome::Cancelled:
        return {std::string(kCancelledMessage)};
    case RoundOutcome::BadData:
        return {std::string(kBadDataMessage)};
    case RoundOutcome::NotFound:
        return {std::string(kNotFoundMessage), std::string(kSeeHelpMessage)};
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

} // namespace kest4
