#include "TextEncoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>

namespace kest4 {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the undefined five
// keep their own value, as Windows' conversion does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// What a lead byte asks of the bytes after it: how many continuation bytes
// follow, and the range the first of them must lie in (the others lie in
// 0x80..0xBF). The narrower first ranges rule out overlong forms, surrogates
// and code points above U+10FFFF.
struct Lead {
    std::uint8_t continuations;
    std::uint8_t low;
    std::uint8_t high;
    bool valid;
};

constexpr Lead leadOf(unsigned c) {
    if (c < 0x80)
        return {0, 0x80, 0xBF, true};
    if (c >= 0xC2 && c <= 0xDF)
        return {1, 0x80, 0xBF, true};
    if (c == 0xE0)
        return {2, 0xA0, 0xBF, true};
    if (c == 0xED)
        return {2, 0x80, 0x9F, true};
    if (c >= 0xE1 && c <= 0xEF)
        return {2, 0x80, 0xBF, true};
    if (c == 0xF0)
        return {3, 0x90, 0xBF, true};
    if (c >= 0xF1 && c <= 0xF3)
        return {3, 0x80, 0xBF, true};
    if (c == 0xF4)
        return {3, 0x80, 0x8F, true};
    return {0, 0, 0, false};
}

} // namespace

std::size_t utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const Lead lead = leadOf(static_cast<unsigned char>(bytes[0]));
    if (!lead.valid || bytes.size() <= lead.continuations)
        return 0;
    for (std::size_t k = 1; k <= lead.continuations; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        const unsigned low = k == 1 ? lead.low : 0x80;
        const unsigned high = k == 1 ? lead.high : 0xBF;
        if (c < low || c > high)
            return 0;
    }
    return std::size_t{1} + lead.continuations;
}

void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t utf8CodePoint(std::string_view sequence, std::size_t length) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return (char32_t{b(0)} & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (char32_t{b(0)} & 0x0F) << 12 | (char32_t{b(1)} & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (char32_t{b(0)} & 0x07) << 18 | (char32_t{b(1)} & 0x3F) << 12 |
               (char32_t{b(2)} & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

char32_t windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

void Utf8Validator::feed(std::string_view bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && !rejected_) {
        if (pending_ == 0) {
            // Plain ASCII runs are the common case: skip them sixteen bytes,
            // then a word, at a time.
#if defined(__SSE2__)
            while (i + 16 <= n &&
                   _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))) == 0)
                i += 16;
#endif
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            while (i < n && p[i] < 0x80)
                ++i;
            if (i == n)
                break;
            const Lead lead = leadOf(p[i]);
            sequenceStart_ = offset_ + i;
            sawMultiByte_ = true;
            if (!lead.valid) {
                rejected_ = true;
                firstInvalid_ = sequenceStart_;
                break;
            }
            pending_ = lead.continuations;
            low_ = lead.low;
            high_ = lead.high;
            ++i;
            continue;
        }
        if (p[i] < low_ || p[i] > high_) {
            rejected_ = true;
            firstInvalid_ = sequenceStart_;
            break;
        }
        --pending_;
        low_ = 0x80;
        high_ = 0xBF;
        ++i;
    }
    offset_ += n;
}

TextEncoding Utf8Validator::finish() const {
    if (rejected_ || pending_ != 0)
        return TextEncoding::Windows1252;
    return sawMultiByte_ ? TextEncoding::Utf8 : TextEncoding::Ascii;
}

TextEncoding detectEncoding(std::string_view bytes) {
    Utf8Validator v;
    v.feed(bytes);
    return v.finish();
}

std::string displayText(std::string_view bytes, TextEncoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    if (encoding == TextEncoding::Windows1252) {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x80)
                out.push_back(ch);
            else
                appendUtf8(out, windows1252CodePoint(c));
        }
        return out;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = utf8SequenceLength(bytes.substr(i));
        if (len == 0) {
            appendUtf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string displayLine(std::string_view bytes, TextEncoding encoding) {
    std::string text = displayText(bytes, encoding);
    // The text is valid UTF-8 now: a separator is one of these sequences.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        if (c >= 0x0A && c <= 0x0D)
            length = 1;
        else if (c == 0xC2 && i + 1 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) == 0x85)
            length = 2;
        else if (c == 0xE2 && i + 2 < text.size() &&
                 static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
            length = 3;
        if (length == 0) {
            text[kept++] = text[i];
            continue;
        }
        text[kept++] = ' ';
        i += length - 1;
    }
    text.resize(kept);
    return text;
}

} // namespace kest4
