#include "PhraseList.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kest4 {

std::string_view PhraseList::line(std::int32_t index) const {
    const Span span = spans_[static_cast<std::size_t>(index)];
    return {bytes_.data() + span.start, span.end - span.start};
}

void PhraseList::indexKinds() {
    rightLines_.assign(std::move(rightBits_), count());
    wrongLines_.assign(std::move(wrongBits_), count());
    rightBits_ = {};
    wrongBits_ = {};
}

std::int32_t PhraseList::countOfKind(char letter) const {
    if (letter == 'r')
        return rightCount_;
    if (letter == 'w')
        return wrongCount_;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count(); ++i)
        n += kind(i) == letter;
    return n;
}

const char *findLineEnd(const char *p, const char *end) {
#if defined(__SSE2__)
    // Bytes up to CR are rare in text: find them sixteen at a time, then look
    // at each.
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, cr), v)));
        for (; low != 0; low &= low - 1) {
            const char *at = p + __builtin_ctz(low);
            if (*at == '\n' || *at == '\r' || *at == '\0')
                return at;
        }
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r' && *p != '\0')
        ++p;
    return p;
}

void PhraseListBuilder::feed(std::string_view bytes) {
    if (ended_ || bytes.empty())
        return;
    std::memcpy(space(bytes.size()), bytes.data(), bytes.size());
    commit(bytes.size());
}

void PhraseListBuilder::commit(std::size_t n) {
    if (ended_ || n == 0)
        return;
    char *const base = list_.bytes_.data();
    // The raw bytes stand right after what is kept so far; kept bytes are
    // moved down over dropped ones, never up, so nothing is overwritten
    // before it has been read.
    const char *p = base + list_.bytes_.size();
    const char *const piece = p;
    const char *const end = p + n;
    char *out = base + list_.bytes_.size();

    // The text ends at the first NUL byte; validity of the encoding is judged
    // on the text only.
    const void *nul = std::memchr(p, '\0', n);
    utf8_.feed(std::string_view(p, nul ? static_cast<const char *>(nul) - p : n));

    while (p < end) {
        if (pendingCr_) {
            pendingCr_ = false;
            if (*p == '\n') {
                ++p;
                ++lineOffset_;
                continue;
            }
        }
        if (!keepLines_ && lineLength_ == 0) {
            // Nothing is kept: a line is looked at where it was read; only
            // one that goes on into the next read is moved (below).
            lineStart_ = static_cast<std::size_t>(p - base);
            out = base + lineStart_;
        }
        const char *q = findLineEnd(p, end);
        const std::size_t length = static_cast<std::size_t>(q - p);
        if (length > 0) {
            lineHasBytes_ = true;
            const std::size_t take = std::min(length, kMaxLineBytes - lineLength_);
            cutBytes_ += length - take;
            if (firstVisible_ < 0) {
                for (std::size_t i = 0; i < take; ++i) {
                    if (static_cast<unsigned char>(p[i]) > ' ') {
                        firstVisible_ = static_cast<unsigned char>(p[i]);
                        break;
                    }
                }
            }
            if (out != p)
                std::memmove(out, p, take);
            out += take;
            lineLength_ += take;
        }
        if (q == end)
            break;
        if (*q == '\0') {
            ended_ = true;
            break;
        }
        pendingCr_ = *q == '\r';
        endLine(static_cast<std::size_t>(out - base));
        out = base + list_.bytes_.size();
        p = q + 1;
        lineOffset_ = committed_ + static_cast<std::uint64_t>(p - piece);
    }
    committed_ += n;
    if (!keepLines_ && lineStart_ > 0) {
        std::memmove(base, base + lineStart_, lineLength_);
        lineStart_ = 0;
        out = base + lineLength_;
    }
    list_.bytes_.setSize(static_cast<std::size_t>(out - base));
    if (ended_ && observer_)
        observer_->textEndedByNul(fileLine_, lineLength_ + cutBytes_);
}

void PhraseListBuilder::endLine(std::size_t lineEnd) {
    const bool kept = firstVisible_ >= 0 && firstVisible_ != ';';
    std::int32_t id = -1;
    const char *base = list_.bytes_.data();
    if (kept) {
        id = phraseLines_++;
        if (keepLines_) {
            list_.addLine(lineStart_, lineEnd);
        } else {
            const char letter = base[lineStart_];
            list_.rightCount_ += letter == 'r';
            list_.wrongCount_ += letter == 'w';
        }
    }
    if (observer_) {
        FileLineEvent event;
        event.fileLine = fileLine_;
        event.offset = lineOffset_;
        event.lineClass = kept                ? FileLineEvent::Class::Phrase
                          : firstVisible_ < 0 ? FileLineEvent::Class::Blank
                                              : FileLineEvent::Class::Comment;
        event.text = std::string_view(base + lineStart_, lineLength_);
        event.cutBytes = cutBytes_;
        event.id = id;
        observer_->line(event);
    }
    const std::size_t next = kept && keepLines_ ? lineEnd : lineStart_;
    list_.bytes_.setSize(next);
    lineStart_ = next;
    lineLength_ = 0;
    cutBytes_ = 0;
    firstVisible_ = -1;
    lineHasBytes_ = false;
    ++fileLine_;
}

PhraseList PhraseListBuilder::finish() {
    // A last line without a line break still counts; a line break at the very
    // end gives no extra line.
    if (lineHasBytes_)
        endLine(list_.bytes_.size());
    list_.encoding_ = utf8_.finish();
    list_.indexKinds();
    PhraseList done = std::move(list_);
    list_ = PhraseList();
    return done;
}

void PhraseListLoader::reserve(std::size_t bytes) {
    list_.bytes_.reserve(bytes);
    // Room for the lines of ordinary phrases; untouched room costs nothing.
    list_.spans_.reserve(bytes / 64 + 16);
}

void PhraseListLoader::commit(std::size_t n) {
    if (ended_ || n == 0)
        return;
    const char *const base = list_.bytes_.data();
    const std::size_t size = list_.bytes_.size() + n;
    list_.bytes_.setSize(size);
    // Every line these bytes end has its line break among them.
    char *const firstOut = list_.spans_.room(n);
    Kept kept = beginKept(firstOut);

    std::size_t pos = scanned_;
    std::size_t lineStart = lineStart_;
    bool lineHigh = lineHigh_;
    for (;;) {
        // Find the next byte up to CR (the line breaks, NUL and the rarer
        // tab and other controls), 16 bytes at a time, noting on the way
        // whether the line has bytes above 0x7F. The bytes looked at past
        // the break are looked at again for the next line.
        std::size_t at = size;
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        __m128i highBytes = _mm_setzero_si128();
        const auto upToCr = [&](__m128i v) { return _mm_cmpeq_epi8(_mm_min_epu8(v, cr), v); };
        while (size - pos >= 64) {
            const char *p = base + pos;
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
            const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
            highBytes = _mm_or_si128(highBytes, _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)));
            const __m128i l0 = upToCr(v0);
            const __m128i l1 = upToCr(v1);
            const __m128i l2 = upToCr(v2);
            const __m128i l3 = upToCr(v3);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(l0, l1), _mm_or_si128(l2, l3))) != 0) {
                const auto bits = [](__m128i l, int i) {
                    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(l)))
                           << (16 * i);
                };
                const std::uint64_t low = bits(l0, 0) | bits(l1, 1) | bits(l2, 2) | bits(l3, 3);
                at = pos + static_cast<unsigned>(__builtin_ctzll(low));
                break;
            }
            pos += 64;
        }
        while (at == size && size - pos >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + pos));
            highBytes = _mm_or_si128(highBytes, v);
            const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, cr), v));
            if (low != 0) {
                at = pos + static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(low)));
                break;
            }
            pos += 16;
        }
        lineHigh = lineHigh || _mm_movemask_epi8(highBytes) != 0;
#endif
        if (at == size) {
            for (; pos < size; ++pos) {
                const auto c = static_cast<unsigned char>(base[pos]);
                lineHigh = lineHigh || c >= 0x80;
                if (c <= '\r') {
                    at = pos;
                    break;
                }
            }
            if (at == size)
                break; // the line goes on in the next read
        }
        const char c = base[at];
        if (c != '\n' && c != '\r' && c != '\0') {
            pos = at + 1; // a tab or another control within the line
            continue;
        }
        if (c == '\0') {
            // The text ends here; what stands before it on its line is the
            // last line, ended by finish().
            ended_ = true;
            list_.bytes_.setSize(at);
            break;
        }
        endLine(lineStart, at, at + 1, lineHigh, kept);
        // Line breaks right after it (the LF of a CR LF, blank lines) end
        // empty lines, which are dropped like any blank line: step over them.
        lineStart = at + 1;
        while (lineStart < size && (base[lineStart] == '\n' || base[lineStart] == '\r'))
            ++lineStart;
        pos = lineStart;
        lineHigh = false;
    }
    endKept(kept, firstOut);
    scanned_ = list_.bytes_.size();
    lineStart_ = lineStart;
    lineHigh_ = lineHigh;
}

PhraseListLoader::Kept PhraseListLoader::beginKept(char *out) const {
    return {out, lines_, rightWord_, wrongWord_, list_.rightCount_, list_.wrongCount_};
}

void PhraseListLoader::endKept(const Kept &kept, char *firstOut) {
    list_.spans_.added(static_cast<std::size_t>(kept.out - firstOut) / sizeof(PhraseList::Span));
    lines_ = kept.lines;
    rightWord_ = kept.rightWord;
    wrongWord_ = kept.wrongWord;
    list_.rightCount_ = kept.right;
    list_.wrongCount_ = kept.wrong;
}

inline void PhraseListLoader::keepLine(std::size_t start, std::size_t end, Kept &kept) {
    const PhraseList::Span span{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    std::memcpy(kept.out, &span, sizeof span);
    kept.out += sizeof span;
    const char letter = list_.bytes_.data()[start];
    const unsigned bit = kept.lines % 64;
    kept.rightWord |= std::uint64_t{letter == 'r'} << bit;
    kept.wrongWord |= std::uint64_t{letter == 'w'} << bit;
    kept.right += letter == 'r';
    kept.wrong += letter == 'w';
    if (bit == 63) {
        list_.rightBits_.push_back(kept.rightWord);
        list_.wrongBits_.push_back(kept.wrongWord);
        kept.rightWord = 0;
        kept.wrongWord = 0;
    }
    ++kept.lines;
}

inline void PhraseListLoader::endLine(std::size_t start, std::size_t end, std::size_t validateEnd,
                                      bool highBytes, Kept &kept) {
    const char *const base = list_.bytes_.data();
    // Lines of ASCII bytes cannot change the verdict; a line with other bytes
    // is judged with the line break after it, which ends any sequence.
    if (highBytes)
        utf8_.feed(std::string_view(base + start, validateEnd - start));
    const std::size_t take = std::min(end - start, kMaxLineBytes);
    for (std::size_t i = start; i < start + take; ++i) {
        const auto c = static_cast<unsigned char>(base[i]);
        if (c > ' ') {
            if (c != ';')
                keepLine(start, start + take, kept);
            return;
        }
    }
}

PhraseList PhraseListLoader::finish() {
    // A last line without a line break still counts.
    const std::size_t end = list_.bytes_.size();
    if (end > lineStart_) {
        char *const room = list_.spans_.room(1);
        Kept kept = beginKept(room);
        endLine(lineStart_, end, end, lineHigh_, kept);
        endKept(kept, room);
    }
    if (lines_ % 64 != 0) {
        list_.rightBits_.push_back(rightWord_);
        list_.wrongBits_.push_back(wrongWord_);
    }
    // The gaps between kept lines are the file's line breaks; when they are
    // most of it (long comments, blank lines, lines past the cut), the lines
    // move once into a buffer of their own size and the read's room is given
    // back.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list_.spans_.size(); ++i)
        kept += list_.spans_[i].end - list_.spans_[i].start;
    if (kept < list_.bytes_.size() / 2) {
        ByteBuffer compact;
        compact.reserve(kept);
        PhraseList::Span *spans = list_.spans_.data();
        std::size_t at = 0;
        for (std::size_t i = 0; i < list_.spans_.size(); ++i) {
            const std::size_t length = spans[i].end - spans[i].start;
            std::memcpy(compact.data() + at, list_.bytes_.data() + spans[i].start, length);
            spans[i] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + length)};
            at += length;
        }
        compact.setSize(at);
        list_.bytes_ = std::move(compact);
    }
    list_.encoding_ = utf8_.finish();
    list_.indexKinds();
    PhraseList done = std::move(list_);
    list_ = PhraseList();
    return done;
}

PhraseList joinedCounts(const PhraseList &first, const PhraseList &second) {
    PhraseList joined;
    joined.rightCount_ = first.rightCount_ + second.rightCount_;
    joined.wrongCount_ = first.wrongCount_ + second.wrongCount_;
    // A part ends with a line break, so no character spans the two.
    const auto worst = [](TextEncoding a, TextEncoding b) {
        if (a == TextEncoding::Windows1252 || b == TextEncoding::Windows1252)
            return TextEncoding::Windows1252;
        return a == TextEncoding::Utf8 || b == TextEncoding::Utf8 ? TextEncoding::Utf8
                                                                  : TextEncoding::Ascii;
    };
    joined.encoding_ = worst(first.encoding_, second.encoding_);
    joined.indexKinds();
    return joined;
}

PhraseList cleanPhraseText(std::string_view bytes, LineObserver *observer) {
    PhraseListBuilder builder(observer);
    builder.feed(bytes);
    return builder.finish();
}

bool validFirstKinds(std::string_view kinds) {
    const std::string_view first = kinds.substr(0, kValidationLines);
    return first.find('r') != std::string_view::npos && first.find('w') != std::string_view::npos;
}

bool ValidatePhraseList(const PhraseList &list) {
    std::string kinds;
    for (std::int32_t i = 0; i < std::min(kValidationLines, list.count()); ++i)
        kinds += list.kind(i);
    return validFirstKinds(kinds);
}

} // namespace kest4
