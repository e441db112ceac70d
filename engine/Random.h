#pragma once

#include <cstdint>
#include <random>

namespace kest4 {

// The one source of chance: a uniform integer in 0..n-1 for a given n >= 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual std::int32_t below(std::int32_t n) = 0;
};

// A seeded generator whose draws are the same on every platform for the same
// seed (the standard distributions are not), so the checker's --seed is
// reproducible.
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    std::int32_t below(std::int32_t n) override;

private:
    std::mt19937_64 engine_;
};

// A seed taken from the clock, different from run to run.
std::uint64_t clockSeed();

} // namespace kest4
