#pragma once

// Which lines of an edited text are lines of the text before the edit: a
// line diff, so that a line kept where it was keeps what the file knew of it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kest4 {

inline constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);

// For each line of `now`, the index of the equal line of `was` it stands
// for, or kUnmatched for a new or changed line. The matched pairs keep their
// order in both texts and are as many as possible (Myers' difference
// algorithm) while the work stays within `budget` steps of it; beyond that,
// what is left is matched by lines found once in each text (patience), and
// past twice the budget only where the texts begin and end alike. So any
// edit costs at most about the budget and a pass over both texts.
std::vector<std::size_t> matchLines(const std::vector<std::string_view> &was,
                                    const std::vector<std::string_view> &now,
                                    std::uint64_t budget = 50'000'000);

} // namespace kest4
