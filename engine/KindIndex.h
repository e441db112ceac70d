#pragma once

#include <cstdint>
#include <vector>

namespace kest4 {

// The lines of one kind, as bits: finds the first such line at or after a
// given one in constant time (a few word reads), however long the list and
// however far away the line. Above the bit per line, each level keeps one bit
// per word of the level below that is not empty, until one word is left.
// About one eighth of a byte per line, so it stays in the cache.
class KindIndex {
public:
    // The index of `lines` lines whose bits, one per line from the lowest bit
    // of the first word, are given (missing words count as empty).
    void assign(std::vector<std::uint64_t> bits, std::int32_t lines);
    // The first line at or after `from` that is set, or -1.
    std::int32_t next(std::int32_t from) const;

private:
    std::int64_t findFrom(std::size_t level, std::int64_t position) const;
    std::vector<std::vector<std::uint64_t>> levels_;
};

} // namespace kest4
