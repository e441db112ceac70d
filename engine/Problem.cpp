#include "Problem.h"

#include <algorithm>
#include <span>
#include <utility>

namespace kest4 {

namespace {

// The scan of a problem: the first line after `start` (from start + 1,
// wrapping round to 0 after the last line) whose kind letter is `letter` and
// which is none of `taken`. The index of each kind's lines lets it jump straight to
// each candidate in the order a line-by-line scan meets them, so it chooses
// the same line in constant time. Callers have made sure one exists.
std::int32_t scanFrom(const PhraseList &list, std::int32_t start, char letter,
                      std::span<const std::int32_t> taken) {
    const std::int32_t last = list.LastIndex();
    std::int32_t from = start >= last ? 0 : start + 1;
    // Each taken line can stand in the way at most once.
    for (std::size_t hops = 0; hops <= taken.size(); ++hops) {
        std::int32_t j = list.nextOfKind(letter, from);
        if (j < 0)
            j = list.nextOfKind(letter, 0);
        if (j < 0)
            return -1;
        if (std::find(taken.begin(), taken.end(), j) == taken.end())
            return j;
        from = j >= last ? 0 : j + 1;
    }
    return -1;
}

// A draw from the source, kept within 0..n-1 whatever the source returns, so a
// faulty source can never send a scan or an exchange outside the list.
std::int32_t draw(RandomSource &random, std::int32_t n) {
    const std::int32_t r = random.below(n);
    if (r >= 0 && r < n)
        return r;
    const std::int32_t m = r % n;
    return m < 0 ? m + n : m;
}

} // namespace

bool canFormProblem(const PhraseList &list, char target, char other) {
    const bool modeLetters = (target == 'r' && other == 'w') || (target == 'w' && other == 'r');
    return modeLetters && list.countOfKind(target) >= 1 && list.countOfKind(other) >= 3;
}

std::optional<Problem> formProblem(const PhraseList &list, char target, char other,
                                   RandomSource &random) {
    if (!canFormProblem(list, target, other))
        return std::nullopt;

    Problem problem;
    auto &pos = problem.lineOfSlot;
    const std::int32_t n = list.LastIndex();

    pos[0] = scanFrom(list, draw(random, n), target, {});
    for (std::size_t k = 1; k < kSlots; ++k)
        pos[k] = scanFrom(list, draw(random, n), other, std::span(pos).subspan(1, k - 1));

    int targetAt = 0;
    for (int exchanges = 0; exchanges < kExchanges;) {
        const std::int32_t a = draw(random, kSlots);
        const std::int32_t b = draw(random, kSlots);
        if (a == b)
            continue;
        std::swap(pos[static_cast<std::size_t>(a)], pos[static_cast<std::size_t>(b)]);
        if (targetAt == a)
            targetAt = b;
        else if (targetAt == b)
            targetAt = a;
        ++exchanges;
    }
    problem.targetSlot = targetAt;
    return problem;
}

} // namespace kest4
