#include "PhraseList.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kest4 {

std::string_view PhraseList::line(std::int32_t index) const {
    const std::uint32_t from = start(index);
    const std::uint32_t to = ends_[static_cast<std::size_t>(index)];
    return bytes_.view().substr(from, to - from);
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

namespace {

// The first line break or NUL byte in [p, end), or end.
const char *findLineEnd(const char *p, const char *end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                         _mm_cmpeq_epi8(v, nul));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r' && *p != '\0')
        ++p;
    return p;
}

} // namespace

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
                continue;
            }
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
    }
    list_.bytes_.setSize(static_cast<std::size_t>(out - base));
    if (ended_ && observer_)
        observer_->textEndedByNul(fileLine_);
}

void PhraseListBuilder::endLine(std::size_t lineEnd) {
    const bool kept = firstVisible_ >= 0 && firstVisible_ != ';';
    std::int32_t id = -1;
    const char *base = list_.bytes_.data();
    if (kept) {
        id = phraseLines_++;
        if (keepLines_)
            list_.ends_.push_back(static_cast<std::uint32_t>(lineEnd));
        const char letter = base[lineStart_];
        list_.rightCount_ += letter == 'r';
        list_.wrongCount_ += letter == 'w';
    }
    if (observer_) {
        FileLineEvent event;
        event.fileLine = fileLine_;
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
    // The lines of each kind, for scans that jump instead of stepping.
    const std::int32_t n = list_.count();
    list_.rightLines_.reset(n);
    list_.wrongLines_.reset(n);
    for (std::int32_t i = 0; i < n; ++i) {
        const char letter = list_.kind(i);
        if (letter == 'r')
            list_.rightLines_.set(i);
        else if (letter == 'w')
            list_.wrongLines_.set(i);
    }
    PhraseList done = std::move(list_);
    list_ = PhraseList();
    return done;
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
