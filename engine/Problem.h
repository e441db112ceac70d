#pragma once

#include "PhraseList.h"
#include "Random.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kest4 {

inline constexpr std::size_t kSlots = 4;
inline constexpr int kExchanges = 10;

// One problem: the phrase-list index shown in each slot A..D, and the slot
// that holds the line of the target kind.
struct Problem {
    std::array<std::int32_t, kSlots> lineOfSlot{-1, -1, -1, -1};
    int targetSlot = -1;
};

// A problem needs one line of the target kind and three of the other kind.
bool canFormProblem(const PhraseList &list, char target, char other);

// Forms a problem: a target line and three distinct lines of the other kind,
// each found by a scan that starts after a random line and wraps round the end
// of the list, then ten exchanges of two different slots. Returns nothing, and
// draws nothing, when the list cannot supply a problem.
std::optional<Problem> formProblem(const PhraseList &list, char target, char other,
                                   RandomSource &random);

} // namespace kest4
