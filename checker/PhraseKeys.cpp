// Sorting keys, and finding among them the texts to compare in full.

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
    if (bits_.empty())
        toBits();
    setBit(text);
}

void ShortTexts::toBits() {
    bits_.assign(kWords, 0);
    twice_.assign(kWords, 0);
    for (const std::uint32_t t : few_)
        setBit(t);
    few_ = {};
}

std::vector<std::uint32_t> ShortTexts::repeated() const {
    std::vector<std::uint32_t> twice;
    if (!bits_.empty()) {
        for (std::size_t i = 0; i < kWords; ++i)
            for (std::uint64_t w = twice_[i]; w != 0; w &= w - 1)
                twice.push_back(static_cast<std::uint32_t>(i * 64 + std::countr_zero(w)));
        return twice;
    }
    std::vector<std::uint32_t> texts = few_;
    std::sort(texts.begin(), texts.end());
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (texts[i] == texts[i - 1] && (twice.empty() || twice.back() != texts[i]))
            twice.push_back(texts[i]);
    return twice;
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
        const bool seen = rest.bits_.empty() ? std::binary_search(restFew.begin(), restFew.end(), t)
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
        const std::vector<std::uint32_t> few = std::move(few_);
        few_ = {};
        bits_ = other.bits_;
        twice_ = other.twice_;
        for (const std::uint32_t t : few)
            setBit(t);
        return;
    }
    for (std::size_t i = 0; i < kWords; ++i) {
        twice_[i] |= other.twice_[i] | (bits_[i] & other.bits_[i]);
        bits_[i] |= other.bits_[i];
    }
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

std::size_t textsToCompare(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes) {
    sortKeys(keys, fileBytes);
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        std::size_t ofKind[2] = {0, 0}; // r, w
        for (; j < keys.size() && (keys[j] & kHashBits) == (keys[i] & kHashBits); ++j)
            ++ofKind[keys[j] & 1];
        if ((ofKind[0] > 0 && ofKind[1] > 0) || ofKind[0] > 1 || ofKind[1] > 1)
            keys[wanted++] = keys[i] & kHashBits;
        i = j;
    }
    return wanted;
}

std::vector<std::uint32_t> shortTextsToCompare(const ShortTexts &right, const ShortTexts &wrong) {
    std::vector<std::uint32_t> texts = right.repeated();
    const std::vector<std::uint32_t> wrongTwice = wrong.repeated();
    texts.insert(texts.end(), wrongTwice.begin(), wrongTwice.end());
    if (!right.empty() && !wrong.empty()) {
        const std::vector<std::uint32_t> both = right.common(wrong);
        texts.insert(texts.end(), both.begin(), both.end());
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

} // namespace kest4
