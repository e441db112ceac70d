#include "PhraseList.h"

#include <algorithm>
#include <cstring>

namespace kest4 {

std::string_view PhraseList::line(std::int32_t index) const {
    const std::uint32_t from = start(index);
    const std::uint32_t to = ends_[static_cast<std::size_t>(index)];
    return std::string_view(bytes_).substr(from, to - from);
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

void PhraseListBuilder::feed(std::string_view bytes) {
    if (ended_)
        return;
    // The text ends at the first NUL byte; validity of the encoding is judged
    // on the text only.
    const void *nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul)
        bytes = bytes.substr(0, static_cast<const char *>(nul) - bytes.data());
    utf8_.feed(bytes);

    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        if (pendingCr_) {
            pendingCr_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        const char *q = p;
        while (q < end && (static_cast<unsigned char>(*q) > '\r' || (*q != '\n' && *q != '\r')))
            ++q;
        appendToLine(p, static_cast<std::size_t>(q - p));
        if (q == end)
            break;
        pendingCr_ = *q == '\r';
        endLine();
        p = q + 1;
    }
    if (nul) {
        ended_ = true;
        if (observer_)
            observer_->textEndedByNul(fileLine_);
    }
}

void PhraseListBuilder::appendToLine(const char *p, std::size_t n) {
    if (n == 0)
        return;
    lineHasBytes_ = true;
    const std::size_t take = std::min(n, kMaxLineBytes - lineLength_);
    cutBytes_ += n - take;
    if (take == 0)
        return;
    if (firstVisible_ < 0) {
        for (std::size_t i = 0; i < take; ++i) {
            if (static_cast<unsigned char>(p[i]) > ' ') {
                firstVisible_ = static_cast<unsigned char>(p[i]);
                break;
            }
        }
    }
    list_.bytes_.append(p, take);
    lineLength_ += take;
}

void PhraseListBuilder::endLine() {
    const bool kept = firstVisible_ >= 0 && firstVisible_ != ';';
    std::int32_t id = -1;
    if (kept) {
        id = list_.count();
        list_.ends_.push_back(static_cast<std::uint32_t>(list_.bytes_.size()));
        const char letter = list_.bytes_[lineStart_];
        list_.rightCount_ += letter == 'r';
        list_.wrongCount_ += letter == 'w';
    }
    if (observer_) {
        FileLineEvent event;
        event.fileLine = fileLine_;
        event.lineClass = kept                ? FileLineEvent::Class::Phrase
                          : firstVisible_ < 0 ? FileLineEvent::Class::Blank
                                              : FileLineEvent::Class::Comment;
        event.text = std::string_view(list_.bytes_).substr(lineStart_, lineLength_);
        event.cutBytes = cutBytes_;
        event.id = id;
        observer_->line(event);
    }
    if (!kept)
        list_.bytes_.resize(lineStart_);
    lineStart_ = list_.bytes_.size();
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
        endLine();
    list_.encoding_ = utf8_.finish();
    // One pass from the end fills both next-of-kind tables.
    const std::size_t n = list_.ends_.size();
    list_.nextRight_.resize(n);
    list_.nextWrong_.resize(n);
    std::int32_t nextRight = -1;
    std::int32_t nextWrong = -1;
    for (std::size_t i = n; i-- > 0;) {
        const char letter = list_.kind(static_cast<std::int32_t>(i));
        if (letter == 'r')
            nextRight = static_cast<std::int32_t>(i);
        else if (letter == 'w')
            nextWrong = static_cast<std::int32_t>(i);
        list_.nextRight_[i] = nextRight;
        list_.nextWrong_[i] = nextWrong;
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

bool ValidatePhraseList(const PhraseList &list) {
    const std::int32_t n = std::min(kValidationLines, list.count());
    bool right = false;
    bool wrong = false;
    for (std::int32_t i = 0; i < n && !(right && wrong); ++i) {
        right = right || list.kind(i) == 'r';
        wrong = wrong || list.kind(i) == 'w';
    }
    return right && wrong;
}

} // namespace kest4
