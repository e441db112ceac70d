#pragma once

#include "Texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kest4 {

// A quiz mode is the pair of target and other letter, with the instruction
// shown below the problem.
struct QuizMode {
    char target;
    char other;
    std::string_view name;
    std::string_view instruction;
};

inline constexpr QuizMode kClickRight{'r', 'w', kClickRightName, kClickRightInstruction};
inline constexpr QuizMode kClickWrong{'w', 'r', kClickWrongName, kClickWrongInstruction};

// The text every explanation label holds until a line's own explanation
// replaces it, chosen by the target letter.
constexpr std::string_view defaultExplanation(char target) {
    return target == 'w' ? kDefaultExplanationWrong : kDefaultExplanationRight;
}

// A click is right when the slot's kind letter is the target letter. A slot
// that never held a line has kind NUL and is never right.
constexpr bool isRightClick(char slotKind, char target) {
    return slotKind != '\0' && slotKind == target;
}

// What the report of the problem just solved shows: in ClickWrong mode the
// faulty phrase found and its explanation; nothing in ClickRight mode.
struct PrevProblemReport {
    std::string phrase;
    std::string explanation;
};
std::optional<PrevProblemReport> prevProblemReport(char target, std::string phrase,
                                                   std::string explanation);

} // namespace kest4
