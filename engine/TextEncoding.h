#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kest4 {

// How the bytes of a question file are turned into text for the screen.
enum class TextEncoding {
    Ascii,       // only bytes below 0x80: the same text either way
    Utf8,        // valid UTF-8 with at least one multi-byte character
    Windows1252, // anything else: the code page such files were written in
};

// Checks UTF-8 validity of a byte stream fed in pieces of any size, so a file
// can be judged while it is read. Overlong forms, surrogates and code points
// above U+10FFFF are invalid, as in the Unicode standard.
class Utf8Validator {
public:
    void feed(std::string_view bytes);
    // True while everything fed so far could still be valid UTF-8.
    bool stillValid() const { return !rejected_; }
    // The verdict for everything fed: a sequence cut off at the end is invalid.
    TextEncoding finish() const;
    // Offset, counted over everything fed, of the first byte that is not
    // valid UTF-8 (the start of a sequence cut off at the end counts);
    // meaningful only when the verdict is Windows1252.
    std::uint64_t firstInvalidOffset() const {
        return rejected_ ? firstInvalid_ : sequenceStart_;
    }

private:
    bool rejected_ = false;
    bool sawMultiByte_ = false;
    // Within a sequence: continuation bytes still due, and the range the
    // next one must lie in.
    std::uint8_t pending_ = 0;
    std::uint8_t low_ = 0x80;
    std::uint8_t high_ = 0xBF;
    std::uint64_t offset_ = 0;
    std::uint64_t firstInvalid_ = 0;
    std::uint64_t sequenceStart_ = 0;
};

TextEncoding detectEncoding(std::string_view bytes);

// The bytes as UTF-8 text for one line on the screen: as displayText, with
// every character that would start a new line (line and paragraph
// separators, NEL, vertical tab, form feed, CR, LF) shown as a space.
std::string displayLine(std::string_view bytes, TextEncoding encoding);

// Appends a code point as UTF-8.
void appendUtf8(std::string &out, char32_t cp);

// The code point of one byte of Windows-1252 text.
char32_t windows1252CodePoint(unsigned char byte);

// Length in bytes of the valid UTF-8 sequence that `bytes` begins with, or 0
// when it begins with none (an empty text, a stray continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF or a cut-off
// sequence). The one rule of validity that the validator, the display and
// the clp cut share.
std::size_t utf8SequenceLength(std::string_view bytes);
// The code point of a valid UTF-8 sequence of `length` bytes.
char32_t utf8CodePoint(std::string_view sequence, std::size_t length);

// The bytes as UTF-8 text. Windows-1252 maps through its own table (the five
// bytes the code page leaves undefined become U+0081 and so on, as Windows
// does); UTF-8 and ASCII are passed through, with any cut-off or broken
// sequence replaced by U+FFFD so that the result is always valid UTF-8.
std::string displayText(std::string_view bytes, TextEncoding encoding);

} // namespace kest4
