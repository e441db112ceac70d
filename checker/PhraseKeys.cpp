#include "PhraseKeys.h"

#include "ByteBuffer.h"

#include <bit>
#include <new>

namespace kest4 {

void ShortTexts::set(std::uint32_t text) {
    if (bits_.empty() && few_.size() < kFew) {
        few_.push_back(text);
        return;
    }
    if (bits_.empty()) {
        bits_.assign(kWords, 0);
        for (const std::uint32_t t : few_)
            setBit(t);
        few_ = {};
    }
    setBit(text);
}

std::vector<std::uint32_t> ShortTexts::common(const ShortTexts &other) const {
    std::vector<std::uint32_t> both;
    if (!bits_.empty() && !other.bits_.empty()) {
        for (std::size_t i = 0; i < kWords; ++i)
            for (std::uint64_t w = bits_[i] & other.bits_[i]; w != 0; w &= w - 1)
                both.push_back(static_cast<std::uint32_t>(i * 64 + std::countr_zero(w)));
        return both;
    }
    // One side is a short list: each of its texts is looked up in the other.
    const ShortTexts &few = bits_.empty() ? *this : other;
    const ShortTexts &rest = bits_.empty() ? other : *this;
    std::vector<std::uint32_t> restFew = rest.few_;
    std::sort(restFew.begin(), restFew.end());
    std::vector<std::uint32_t> texts = few.few_;
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (const std::uint32_t t : texts) {
        const bool seen = rest.bits_.empty()
                              ? std::binary_search(restFew.begin(), restFew.end(), t)
                              : ((rest.bits_[t >> 6] >> (t & 63)) & 1) != 0;
        if (seen)
            both.push_back(t);
    }
    return both;
}

void ShortTexts::add(const ShortTexts &other) {
    if (other.bits_.empty()) {
        for (const std::uint32_t t : other.few_)
            set(t);
        return;
    }
    if (bits_.empty()) {
        bits_ = other.bits_;
        for (const std::uint32_t t : few_)
            setBit(t);
        few_ = {};
        return;
    }
    for (std::size_t i = 0; i < kWords; ++i)
        bits_[i] |= other.bits_[i];
}

void sortKeys(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes) {
    if (keys.size() >= 4096 && keys.size() * sizeof(std::uint64_t) <= fileBytes / 2) {
        try {
            ByteBuffer other;
            other.reserve(keys.size() * sizeof(std::uint64_t));
            sortByKey(keys.data(), reinterpret_cast<std::uint64_t *>(other.data()), keys.size());
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    std::sort(keys.begin(), keys.end());
}

std::size_t textsOfBothKinds(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes) {
    sortKeys(keys, fileBytes);
    std::size_t both = 0;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        bool right = false, wrong = false;
        for (; j < keys.size() && (keys[j] & kHashBits) == (keys[i] & kHashBits); ++j)
            (keys[j] & 1 ? wrong : right) = true;
        if (right && wrong)
            keys[both++] = keys[i] & kHashBits;
        i = j;
    }
    return both;
}

std::vector<std::uint32_t> shortTextsOfBothKinds(const ShortTexts &right, const ShortTexts &wrong) {
    if (right.empty() || wrong.empty())
        return {};
    return right.common(wrong);
}

} // namespace kest4
