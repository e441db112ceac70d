#include "Score.h"

#include <limits>

namespace kest4 {

namespace {
void saturatingIncrement(std::int32_t &counter) {
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}
} // namespace

void Score::countProblem() {
    saturatingIncrement(ProblemsDone);
}
void Score::countClick() {
    saturatingIncrement(ClicksUsed);
}

std::optional<int> percentCorrect(std::int32_t problemsDone, std::int32_t clicksUsed) {
    if (problemsDone <= 3 || clicksUsed <= 0)
        return std::nullopt;
    const std::int64_t numerator = std::int64_t{problemsDone} * 100;
    const std::int64_t q = numerator / clicksUsed;
    const std::int64_t twiceRemainder = 2 * (numerator % clicksUsed);
    std::int64_t rounded = q;
    if (twiceRemainder > clicksUsed || (twiceRemainder == clicksUsed && q % 2 != 0))
        ++rounded;
    return static_cast<int>(rounded);
}

} // namespace kest4
