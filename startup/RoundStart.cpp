#include "RoundStart.h"

#include "Messages.h"

namespace kest4 {

std::vector<std::string> outcomeMessages(RoundOutcome outcome) {
    switch (outcome) {
    case RoundOutcome::Ready:
        return {};
    case RoundOutcome::Cancelled:
        return {std::string(kCancelledMessage)};
    case RoundOutcome::BadData:
        return {std::string(kBadDataMessage)};
    case RoundOutcome::NotFound:
        return {std::string(kNotFoundMessage), std::string(kSeeHelpMessage)};
    }
    return {};
}

std::string directFileMissingMessage(const std::string &questionFile) {
    return "The question file you wanted (" + questionFile +
           ") does not exist. You need to change the clps in the command line or in "
           "KEST4ini.txt. Program will terminate.";
}

} // namespace kest4
