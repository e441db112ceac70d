#pragma once

#include <cstdint>
#include <optional>

namespace kest4 {

// The score of a round. Both counters stop at the largest 32-bit value
// rather than wrap, so problems done never exceeds clicks used.
struct Score {
    std::int32_t ProblemsDone = 0;
    std::int32_t ClicksUsed = 0;

    void countProblem();
    void countClick();
};

// The percentage shown once more than three problems are done: problems done
// times 100 divided by clicks used, rounded to the nearest integer with a
// value exactly halfway going to the even one. Computed exactly in 64-bit
// integers. Nothing before the fourth solved problem.
std::optional<int> percentCorrect(std::int32_t problemsDone, std::int32_t clicksUsed);

} // namespace kest4
