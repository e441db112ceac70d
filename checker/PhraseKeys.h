#pragma once

// The keys by which texts given twice are found without keeping the texts:
// what a key holds, how keys are sorted, and the short texts kept as bits.

#include "PhraseFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kest4 {

// The key of a phrase line: the top 33 bits of its text's hash; in bits
// 1..30, where its line starts in the file, when that is kept; in the lowest
// bit its kind. Keys that share their hash bits are the phrases of one text,
// or of texts that are compared in full to tell them apart.
inline constexpr int kOffsetBits = 30; // a question file has at most 1 GiB
inline constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
inline constexpr std::uint64_t kHashBits = ~std::uint64_t{0} << (kOffsetBits + 1);
static_assert(kMaxPhraseFileBytes <= kOffsetMask + 1);
inline std::uint64_t keyOf(std::uint64_t hash, char kind) {
    return (hash & kHashBits) | (kind == 'w' ? 1 : 0);
}

// A phrase text's key and where it stands: the file line in bits 32..62 and
// the ID in bits 0..31 of `place`; bit 63 marks a text of three bytes or less.
struct PlacedKey {
    std::uint64_t key;
    std::uint64_t place;
};
inline constexpr std::uint64_t kShortText = std::uint64_t{1} << 63;
// What each placed key costs at most, the sort's second array included.
inline constexpr std::uint64_t kBytesPerPlacedKey = 2 * sizeof(PlacedKey);

// Where a phrase stands: its file line in bits 32..62, its ID in bits 0..31.
inline std::uint64_t placeOf(std::uint64_t fileLine, std::int32_t id) {
    return fileLine << 32 | static_cast<std::uint32_t>(id);
}

inline std::uint64_t keyOfItem(std::uint64_t key) {
    return key;
}
inline std::uint64_t keyOfItem(const PlacedKey &item) {
    return item.key;
}

// Sorts items by their keys. A radix sort on the top four bytes of the key,
// a byte at a time through a second array, then the few runs that share
// those bytes by std::sort: a sixth of std::sort's time on a million keys,
// which are hashes and so spread evenly.
template <class Item> void sortByKey(Item *items, Item *other, std::size_t n) {
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::size_t, 257> next{};
        for (std::size_t i = 0; i < n; ++i)
            ++next[((keyOfItem(items[i]) >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b <= 256; ++b)
            next[b] += next[b - 1];
        for (std::size_t i = 0; i < n; ++i)
            other[next[(keyOfItem(items[i]) >> shift) & 0xFF]++] = items[i];
        std::swap(items, other);
    }
    // Four passes: the items are back where they began.
    const auto byKey = [](const Item &a, const Item &b) { return keyOfItem(a) < keyOfItem(b); };
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && (keyOfItem(items[j]) >> 32) == (keyOfItem(items[i]) >> 32))
            ++j;
        if (j - i > 1)
            std::sort(items + i, items + j, byKey);
        i = j;
    }
}

// Sorts keys; the radix sort's second array is used when it is small beside
// the file, so that the report never needs much more memory than the file's
// size, whatever its lines.
void sortKeys(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes);

// Which short texts have been seen of one kind, and which of them more than
// once: a list while there are few, then bits for each.
class ShortTexts {
public:
    void set(std::uint32_t text);
    bool empty() const { return bits_.empty() && few_.empty(); }
    // The texts seen both here and in `other`, in order.
    std::vector<std::uint32_t> common(const ShortTexts &other) const;
    // The texts seen more than once, in order.
    std::vector<std::uint32_t> repeated() const;
    void add(const ShortTexts &other);
    static constexpr std::size_t kWords = std::size_t{1} << 18;

private:
    void setBit(std::uint32_t text) {
        const std::uint64_t bit = std::uint64_t{1} << (text & 63);
        if (bits_[text >> 6] & bit)
            twice_[text >> 6] |= bit;
        bits_[text >> 6] |= bit;
    }
    void toBits();
    static constexpr std::size_t kFew = 4096;
    std::vector<std::uint32_t> few_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> twice_;
};

// The texts to compare in full: sorts the keys and keeps, at the front, the
// hash of each text that has keys of both kinds or more than one key of a
// kind. Returns how many.
std::size_t textsToCompare(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes);

// The short texts marked both ways or more than once one way, in order.
std::vector<std::uint32_t> shortTextsToCompare(const ShortTexts &right, const ShortTexts &wrong);

} // namespace kest4
