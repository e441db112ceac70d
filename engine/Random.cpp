#include "Random.h"

#include <chrono>

namespace kest4 {

std::int32_t SeededRandom::below(std::int32_t n) {
    if (n <= 1)
        return 0;
    // Rejection sampling: no bias towards small values.
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x;
    do {
        x = engine_();
    } while (x >= limit);
    return static_cast<std::int32_t>(x % range);
}

std::uint64_t clockSeed() {
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace kest4
