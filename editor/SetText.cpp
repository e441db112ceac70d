// The set editor's text as lines. Decoding a line of the file is one to one
// (valid UTF-8 as it is, Windows-1252 through a table that gives each of its
// 256 bytes its own character), so a line whose shown text is unchanged
// encodes back to the same bytes; what the file alone knows is each line's
// end, and that is what the line diff keeps.
#include "SetText.h"

#include "LineDiff.h"
#include "PhraseList.h"
#include "Texts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace kest4 {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What a read-only text shows for a NUL byte: SYMBOL FOR NULL.
constexpr std::string_view kNulSymbol = "\xE2\x90\x80";

constexpr std::string_view kNewSet =
    "; A KEST4 question set. One phrase a line: r for a right phrase, w for a wrong one,\n"
    "; then the phrase, then | and what the learner reads after clicking it wrongly.\n"
    "; Lines that begin with ; are comments.\n"
    "rThe company lowered its prices.|\"its\" is the possessive: the prices belong to the "
    "company.\n"
    "wThe company lowered it's prices.|\"it's\" means \"it is\"; the possessive is \"its\".\n";

std::string_view endBytes(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return {};
}

// The Windows-1252 byte of a character, or -1 when the code page has none.
// The inverse of windows1252CodePoint: the five bytes it leaves undefined
// stand for U+0081, U+008D, U+008F, U+0090 and U+009D.
int windows1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    static const std::array<char32_t, 32> high = [] {
        std::array<char32_t, 32> table{};
        for (unsigned byte = 0x80; byte < 0xA0; ++byte)
            table[byte - 0x80] = windows1252CodePoint(static_cast<unsigned char>(byte));
        return table;
    }();
    for (std::size_t i = 0; i < high.size(); ++i)
        if (high[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// The text with any bytes that are not UTF-8 taken as U+FFFD and every
// line break ("\r\n", '\r') as '\n'.
std::string cleanShownText(std::string_view utf8) {
    if (utf8.find('\r') == std::string_view::npos &&
        detectEncoding(utf8) != TextEncoding::Windows1252)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char c = utf8[i];
        if (c == '\r') {
            out.push_back('\n');
            i += i + 1 < utf8.size() && utf8[i + 1] == '\n' ? 2 : 1;
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c);
            ++i;
        } else if (const std::size_t length = utf8SequenceLength(utf8.substr(i)); length > 0) {
            out.append(utf8.substr(i, length));
            i += length;
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

std::vector<std::size_t> lineStarts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// Why a file with a NUL is read-only; `shown` is its text as shown, the NUL
// still in it.
std::string nulReason(std::string_view shown) {
    const std::string_view before = shown.substr(0, shown.find('\0'));
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    return "The file holds a NUL byte on line " + std::to_string(line) +
           ", where KEST4 stops reading it; it is open read-only, so that nothing after the "
           "NUL is lost.";
}

} // namespace

std::string_view SetText::Lines::line(std::size_t i) const {
    const std::size_t from = starts[i];
    const std::size_t to = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
    return std::string_view(text).substr(from, to - from);
}

SetText SetText::fromBytes(std::string bytes, std::uint64_t sizeLimit) {
    SetText t;
    const std::size_t nul = bytes.find('\0');
    // The drill judges the encoding on the text before a NUL.
    t.encoding_ = detectEncoding(std::string_view(bytes).substr(0, nul));
    t.byteOrderMark_ = t.encoding_ == TextEncoding::Utf8 && bytes.starts_with(kByteOrderMark);
    const std::size_t bodyStart = t.byteOrderMark_ ? kByteOrderMark.size() : 0;
    if (bytes.size() > sizeLimit)
        t.readOnlyReason_ = tooLargeReason(sizeLimit) + " It is open read-only.";

    // The body as shown, line ends still in it: they are ASCII and keep
    // their places through the decoding. An editable UTF-8 file's text is
    // the bytes as they stand, and they are not needed otherwise.
    std::string text;
    if (nul != std::string::npos || !t.readOnlyReason_.empty() ||
        t.encoding_ == TextEncoding::Windows1252) {
        text = displayText(std::string_view(bytes).substr(bodyStart), t.encoding_);
    } else {
        text = std::move(bytes);
        text.erase(0, bodyStart);
    }

    // Each line end made one '\n', in place, and recorded.
    auto lines = std::make_shared<Lines>();
    std::array<std::size_t, 4> counts{};
    std::array<std::size_t, 4> firstSeen{};
    std::vector<std::size_t> &starts = lines->starts;
    starts.push_back(0);
    char *const begin = text.data();
    const char *const end = begin + text.size();
    char *out = begin;
    for (const char *p = begin; p < end;) {
        const char *q = findLineEnd(p, end);
        if (out != p)
            std::memmove(out, p, static_cast<std::size_t>(q - p));
        out += q - p;
        if (q == end)
            break;
        if (*q == '\0') { // only in a read-only text: shown, not a line end
            *out++ = '\0';
            p = q + 1;
            continue;
        }
        LineEnd lineEnd = LineEnd::Lf;
        if (*q == '\r')
            lineEnd = q + 1 < end && q[1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
        p = q + (lineEnd == LineEnd::CrLf ? 2 : 1);
        t.openedEnds_.push_back(lineEnd);
        const auto kind = static_cast<std::size_t>(lineEnd);
        if (counts[kind]++ == 0)
            firstSeen[kind] = t.openedEnds_.size();
        *out++ = '\n';
        starts.push_back(static_cast<std::size_t>(out - begin));
    }
    // A file ending with a line end has no line after it: the editor shows
    // its last line end by the line it ends, not by an empty line more.
    const auto size = static_cast<std::size_t>(out - begin);
    t.lastLineEnded_ = !t.openedEnds_.empty() && starts.back() == size;
    if (t.lastLineEnded_)
        starts.pop_back();
    else
        t.openedEnds_.push_back(LineEnd::None);
    text.resize(t.lastLineEnded_ ? size - 1 : size);
    lines->text = std::move(text);

    std::size_t kinds = 0;
    std::size_t best = 0;
    for (std::size_t kind = 1; kind < counts.size(); ++kind) {
        if (counts[kind] == 0)
            continue;
        ++kinds;
        if (best == 0 || counts[kind] > counts[best] ||
            (counts[kind] == counts[best] && firstSeen[kind] < firstSeen[best]))
            best = kind;
    }
    t.mostCommon_ = best == 0 ? LineEnd::Lf : static_cast<LineEnd>(best);
    t.mixedLineEnds_ = kinds > 1;

    if (t.readOnlyReason_.empty() && nul != std::string::npos)
        t.readOnlyReason_ = nulReason(lines->text);
    if (!t.readOnlyReason_.empty()) {
        t.readOnlyBytes_ = std::move(bytes);
        // The NULs are shown where they are, as a symbol that can be seen.
        std::string shown;
        shown.reserve(lines->text.size());
        for (const char c : lines->text) {
            if (c == '\0')
                shown += kNulSymbol;
            else
                shown.push_back(c);
        }
        lines->text = std::move(shown);
        lines->starts = lineStarts(lines->text);
    }
    t.opened_ = std::move(lines);
    t.now_ = t.opened_;
    t.ends_ = t.openedEnds_;
    return t;
}

SetText SetText::newSet() {
    SetText t = fromBytes(std::string(kNewSet));
    t.encoding_ = TextEncoding::Utf8;
    return t;
}

std::string SetText::shownText() const {
    return now_->text;
}

void SetText::setShownText(std::string_view utf8) {
    if (!readOnlyReason_.empty())
        return;
    auto lines = std::make_shared<Lines>();
    lines->text = cleanShownText(utf8);
    lines->starts = lineStarts(lines->text);
    const std::size_t count = lines->starts.size();

    std::vector<LineEnd> ends(count, mostCommon_);
    // With one kind of line end in the file, a line keeps its end whether
    // it is matched or not; only with several must the diff say which.
    if (mixedLineEnds_) {
        std::vector<std::string_view> was(openedEnds_.size()), now(count);
        for (std::size_t i = 0; i < was.size(); ++i)
            was[i] = opened_->line(i);
        for (std::size_t i = 0; i < count; ++i)
            now[i] = lines->line(i);
        const std::vector<std::size_t> match = matchLines(was, now);
        // Between two lines kept, the lines of the file that went and the
        // lines that came stand for each other in order: an edited line
        // keeps its own line end; only lines beyond those are new.
        std::size_t wasNext = 0; // the first line of the file not yet passed
        for (std::size_t i = 0; i < count;) {
            if (match[i] != kUnmatched) {
                if (openedEnds_[match[i]] != LineEnd::None)
                    ends[i] = openedEnds_[match[i]];
                wasNext = match[i] + 1;
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < count && match[end] == kUnmatched)
                ++end;
            const std::size_t wasEnd = end < count ? match[end] : was.size();
            for (std::size_t k = 0; i + k < end && wasNext + k < wasEnd; ++k)
                if (openedEnds_[wasNext + k] != LineEnd::None)
                    ends[i + k] = openedEnds_[wasNext + k];
            i = end;
        }
    }
    if (!lastLineEnded_)
        ends.back() = LineEnd::None;
    // A lone CR and the LF of an empty line after it would read as one CR LF,
    // and a line would be lost: that empty line ends in a CR too.
    for (std::size_t i = 1; i < count; ++i)
        if (ends[i] == LineEnd::Lf && ends[i - 1] == LineEnd::Cr && lines->line(i).empty())
            ends[i] = LineEnd::Cr;
    now_ = std::move(lines);
    ends_ = std::move(ends);
}

std::vector<SetText::Unencodable> SetText::unencodable() const {
    std::vector<Unencodable> found;
    if (!readOnlyReason_.empty())
        return found;
    const std::string_view text = now_->text;
    const bool windows1252 = encoding_ == TextEncoding::Windows1252;
    // UTF-8 lacks only NUL, which is rare: looked for at the speed of memchr.
    if (!windows1252 && text.find('\0') == std::string_view::npos)
        return found;
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        std::size_t length = 1;
        char32_t cp = c;
        if (c >= 0x80) {
            length = utf8SequenceLength(text.substr(i));
            cp = utf8CodePoint(text.substr(i), length);
        }
        if (cp == 0 || (windows1252 && windows1252Byte(cp) < 0))
            found.push_back({line, column, cp});
        ++column;
        i += length;
    }
    return found;
}

std::string SetText::encodeLines(bool asUtf8) const {
    std::string out;
    out.reserve(now_->text.size() + ends_.size() + kByteOrderMark.size());
    if (byteOrderMark_)
        out += kByteOrderMark;
    const bool windows1252 = !asUtf8 && encoding_ == TextEncoding::Windows1252;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        const std::string_view line = now_->line(i);
        if (!windows1252) {
            if (!asUtf8 && line.find('\0') != std::string_view::npos)
                return {};
            out += line;
        } else {
            for (std::size_t k = 0; k < line.size();) {
                const auto c = static_cast<unsigned char>(line[k]);
                std::size_t length = 1;
                char32_t cp = c;
                if (c >= 0x80) {
                    length = utf8SequenceLength(line.substr(k));
                    cp = utf8CodePoint(line.substr(k), length);
                }
                const int byte = cp == 0 ? -1 : windows1252Byte(cp);
                if (byte < 0)
                    return {};
                out.push_back(static_cast<char>(byte));
                k += length;
            }
        }
        out += endBytes(ends_[i]);
    }
    return out;
}

std::string SetText::bytes() const {
    if (!readOnlyReason_.empty())
        return readOnlyBytes_;
    return encodeLines(false);
}

std::string SetText::bytesAsUtf8() const {
    if (!readOnlyReason_.empty())
        return readOnlyBytes_;
    return encodeLines(true);
}

bool SetText::readBackDiffers() const {
    if (!readOnlyReason_.empty() || encoding_ != TextEncoding::Windows1252)
        return false;
    const std::string written = bytes();
    return detectEncoding(written) == TextEncoding::Utf8;
}

} // namespace kest4
