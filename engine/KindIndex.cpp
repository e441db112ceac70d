#include "KindIndex.h"

namespace kest4 {

void KindIndex::assign(std::vector<std::uint64_t> bits, std::int32_t lines) {
    levels_.clear();
    bits.resize(static_cast<std::size_t>((std::int64_t{lines} + 63) / 64), 0);
    levels_.push_back(std::move(bits));
    while (levels_.back().size() > 1) {
        const std::vector<std::uint64_t> &below = levels_.back();
        std::vector<std::uint64_t> above((below.size() + 63) / 64, 0);
        for (std::size_t word = 0; word < below.size(); ++word)
            if (below[word] != 0)
                above[word / 64] |= std::uint64_t{1} << (word % 64);
        levels_.push_back(std::move(above));
    }
}

std::int64_t KindIndex::findFrom(std::size_t level, std::int64_t position) const {
    const auto &words = levels_[level];
    auto word = static_cast<std::size_t>(position / 64);
    if (word >= words.size())
        return -1;
    const std::uint64_t here = words[word] & (~std::uint64_t{0} << (position % 64));
    if (here != 0)
        return static_cast<std::int64_t>(word) * 64 + __builtin_ctzll(here);
    if (level + 1 == levels_.size())
        return -1; // the top level is one word
    const std::int64_t nextWord = findFrom(level + 1, static_cast<std::int64_t>(word) + 1);
    if (nextWord < 0)
        return -1;
    return nextWord * 64 + __builtin_ctzll(words[static_cast<std::size_t>(nextWord)]);
}

std::int32_t KindIndex::next(std::int32_t from) const {
    if (levels_.empty() || from < 0)
        return -1;
    return static_cast<std::int32_t>(findFrom(0, from));
}

} // namespace kest4
