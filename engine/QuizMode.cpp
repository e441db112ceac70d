#include "QuizMode.h"

namespace kest4 {

std::optional<PrevProblemReport> prevProblemReport(char target, std::string phrase,
                                                   std::string explanation) {
    if (target != 'w')
        return std::nullopt;
    // Every explanation label starts with the ClickWrong default, so the
    // default on the faulty phrase means its author gave no explanation.
    if (explanation == kDefaultExplanationWrong)
        explanation = std::string(kUnexplainedFlaw);
    return PrevProblemReport{std::move(phrase), std::move(explanation)};
}

namespace {
std::string lines(std::int32_t n, char letter) {
    return std::to_string(n) + (n == 1 ? " line" : " lines") + " beginning '" + letter + "'";
}
} // namespace

std::string cannotPlayMessage(const QuizMode &mode, std::int32_t targetLines,
                              std::int32_t otherLines, bool loaded) {
    std::string text = std::string(mode.name) +
                       " cannot be played: it needs at least one line "
                       "beginning '" +
                       mode.target + "' and three beginning '" + mode.other + "'";
    if (!loaded)
        return text + ", and no question file has been loaded yet. Choose Start round.";
    return text + ", and the phrases loaded have " + lines(targetLines, mode.target) + " and " +
           lines(otherLines, mode.other) + ".";
}

} // namespace kest4
