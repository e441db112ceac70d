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

} // namespace kest4
