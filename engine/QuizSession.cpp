#include "QuizSession.h"

#include "PhraseLine.h"
#include "Problem.h"
#include "Texts.h"

namespace kest4 {

QuizSession::QuizSession() = default;

QuizSession::QuizSession(std::unique_ptr<RandomSource> random) : random_(std::move(random)) {}

void QuizSession::replaceList(PhraseList list) {
    list_ = std::move(list);
    loaded_ = true;
}

bool QuizSession::nextProblem() {
    const std::optional<Problem> problem =
        random_ ? formProblem(list_, targetLetter(), otherLetter(), *random_) : std::nullopt;
    if (!problem) {
        slots_ = {};
        return false;
    }
    const std::string_view byDefault = defaultExplanation(targetLetter());
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        SlotContent &slot = slots_[k];
        slot.id = problem->lineOfSlot[k];
        const PhraseParts parts = splitPhraseLine(list_.line(slot.id));
        slot.kind = parts.kind;
        slot.phrase = displayLine(parts.phrase, list_.encoding());
        slot.explanation = parts.explanation.empty()
                               ? std::string(byDefault)
                               : displayLine(parts.explanation, list_.encoding());
    }
    return true;
}

std::string QuizSession::whyNoProblem() const {
    return cannotPlayMessage(mode(), list_.countOfKind(targetLetter()),
                             list_.countOfKind(otherLetter()), loaded_);
}

ClickOutcome QuizSession::click(std::size_t k) {
    ClickOutcome outcome;
    const SlotContent &clicked = slots_[k];
    if (isRightClick(clicked.kind, targetLetter())) {
        // The report describes the problem just solved, so it is taken
        // before the next problem replaces it.
        if (auto report = prevProblemReport(targetLetter(), clicked.phrase, clicked.explanation))
            report_ = std::move(*report);
        outcome.right = true;
        outcome.nextProblemFormed = nextProblem();
        score_.countProblem();
    }
    score_.countClick();
    if (percentCorrect()) {
        const std::int64_t wrong = std::int64_t{score_.ClicksUsed} - score_.ProblemsDone;
        wrongPercent_ = static_cast<double>(wrong) * 100.0 / score_.ClicksUsed;
    }
    return outcome;
}

void QuizSession::resetScore() {
    score_ = Score{};
}

std::optional<int> QuizSession::percentCorrect() const {
    return kest4::percentCorrect(score_.ProblemsDone, score_.ClicksUsed);
}

} // namespace kest4
