#pragma once

#include "Random.h"

#include <QTest>
#include <deque>
#include <vector>

// A random source that returns the draws it is given, in order, and records
// the range asked for at each draw.
class ScriptedRandom : public kest4::RandomSource {
public:
    explicit ScriptedRandom(std::vector<std::int32_t> draws) : draws_(draws.begin(), draws.end()) {}
    std::int32_t below(std::int32_t n) override {
        ranges.push_back(n);
        if (draws_.empty()) {
            // Keep going with distinct values, so a short script cannot make
            // the exchanges draw equal pairs for ever; the test then fails.
            exhausted = true;
            return static_cast<std::int32_t>(ranges.size() % static_cast<std::size_t>(n));
        }
        const std::int32_t r = draws_.front();
        draws_.pop_front();
        return r;
    }
    std::size_t left() const { return draws_.size(); }

    std::vector<std::int32_t> ranges;
    bool exhausted = false;

private:
    std::deque<std::int32_t> draws_;
};
