#include "Problem.h"

#include <utility>

namespace kest4 {

namespace {

// The first line at or after start + 1 (wrapping round to 0 after the last
// line) for which `take` holds. Looks at each line at most once; callers have
// made sure one exists.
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
    return target != other && list.countOfKind(target) >= 1 && list.countOfKind(other) >= 3;
}

std::optional<Problem> formProblem(const PhraseList &list, char target, char other,
                                   RandomSource &random) {
    if (!canFormProblem(list, target, other))
        return std::nullopt;

    Problem problem;
    auto &pos = problem.lineOfSlot;
    const std::int32_t n = list.LastIndex();

    pos[0] =
        scanFrom(list, draw(random, n), [&](std::int32_t i) { return list.kind(i) == target; });
    for (int k = 1; k < kSlots; ++k) {
        pos[k] = scanFrom(list, draw(random, n), [&](std::int32_t j) {
            if (list.kind(j) != other)
                return false;
            for (int taken = 1; taken < k; ++taken)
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
        std::swap(pos[a], pos[b]);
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
