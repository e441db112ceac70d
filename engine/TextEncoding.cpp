#include "TextEncoding.h"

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

// Length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
std::size_t validSequenceLength(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < s.size() && b(i) >= lo && b(i) <= hi;
    };
    const unsigned c = b(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

} // namespace

void Utf8Validator::feed(std::string_view bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    if (state_ == Reject) {
        offset_ += n;
        return;
    }
    const auto reject = [&](std::uint64_t at) {
        state_ = Reject;
        firstInvalid_ = at;
    };
    while (i < n) {
        if (state_ == Accept) {
            // Plain ASCII runs are the common case: skip them a word at a time.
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
            const unsigned c = p[i];
            sequenceStart_ = offset_ + i;
            sawMultiByte_ = true;
            if (c >= 0xC2 && c <= 0xDF)
                state_ = Need1;
            else if (c == 0xE0)
                state_ = E0;
            else if (c == 0xED)
                state_ = ED;
            else if (c >= 0xE1 && c <= 0xEF)
                state_ = Need2;
            else if (c == 0xF0)
                state_ = F0;
            else if (c >= 0xF1 && c <= 0xF3)
                state_ = Need3;
            else if (c == 0xF4)
                state_ = F4;
            else {
                reject(offset_ + i);
                break;
            }
            ++i;
            continue;
        }
        const unsigned c = p[i];
        unsigned lo = 0x80, hi = 0xBF;
        State next = Accept;
        switch (state_) {
        case Need1:
            next = Accept;
            break;
        case Need2:
            next = Need1;
            break;
        case Need3:
            next = Need2;
            break;
        case E0:
            lo = 0xA0;
            next = Need1;
            break;
        case ED:
            hi = 0x9F;
            next = Need1;
            break;
        case F0:
            lo = 0x90;
            next = Need2;
            break;
        case F4:
            hi = 0x8F;
            next = Need2;
            break;
        default:
            break;
        }
        if (c < lo || c > hi) {
            reject(sequenceStart_);
            break;
        }
        state_ = next;
        ++i;
    }
    offset_ += n;
}

TextEncoding Utf8Validator::finish() const {
    if (state_ != Accept)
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
            else if (c < 0xA0)
                appendUtf8(out, kCp1252High[c - 0x80]);
            else
                appendUtf8(out, c);
        }
        return out;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = validSequenceLength(bytes.substr(i));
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

} // namespace kest4
