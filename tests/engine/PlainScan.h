#pragma once

// The plain problem forming, line by line, kept as the reference that the
// engine's jumping scans must match draw for draw.

#include "PhraseList.h"
#include "Problem.h"

#include <optional>
#include <utility>

namespace reference {

using namespace kest4;

// The first line at or after start + 1 (wrapping round to 0 after the last
// line) for which `take` holds, looking at each line at most once.
template <typename Take>
std::int32_t scanFrom(const PhraseList &list, std::int32_t start, Take take) {
    const std::int32_t last = list.LastIndex();
    std::int32_t i = start;
    for (std::int32_t looked = 0; looked <= last; ++looked) {
        i = i >= last ? 0 : i + 1;
        if (take(i))
            return i;
    }
    return -1;
}

inline std::int32_t draw(RandomSource &random, std::int32_t n) {
    const std::int32_t r = random.below(n);
    if (r >= 0 && r < n)
        return r;
    const std::int32_t m = r % n;
    return m < 0 ? m + n : m;
}

inline std::optional<Problem> formProblem(const PhraseList &list, char target, char other,
                                          RandomSource &random) {
    if (!canFormProblem(list, target, other))
        return std::nullopt;
    Problem problem;
    auto &pos = problem.lineOfSlot;
    const std::int32_t n = list.LastIndex();
    pos[0] =
        scanFrom(list, draw(random, n), [&](std::int32_t i) { return list.kind(i) == target; });
    for (std::size_t k = 1; k < kSlots; ++k) {
        pos[k] = scanFrom(list, draw(random, n), [&](std::int32_t j) {
            if (list.kind(j) != other)
                return false;
            for (std::size_t taken = 1; taken < k; ++taken)
                if (pos[taken] == j)
                    return false;
            return true;
        });
    }
    int targetAt = 0;
    for (int exchanges = 0; exchanges < kExchanges;) {
        const std::int32_t a = draw(random, kSlots);
        const std::int32_t b = draw(random, kSlots);
        if (a == b)
            continue;
        std::swap(pos[static_cast<std::size_t>(a)], pos[static_cast<std::size_t>(b)]);
        targetAt = targetAt == a ? b : targetAt == b ? a : targetAt;
        ++exchanges;
    }
    problem.targetSlot = targetAt;
    return problem;
}

} // namespace reference
