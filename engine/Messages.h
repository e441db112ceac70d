#pragma once

#include <string_view>

namespace kest4 {

// Shown when a question file fails validation; the checker reports it too.
inline constexpr std::string_view kBadDataMessage =
    "The data in your phrases file is VERY bad... You should have many lines beginning 'r' "
    "and many beginning 'w', but you seem to be lacking even one of one, the other, or both. "
    "(One of each must appear before the 26th line of the file.)";

} // namespace kest4
