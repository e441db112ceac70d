// Texts given twice, found by their keys and compared in full.

#include "SameTexts.h"

#include "LookAlike.h"
#include "PhraseLine.h"
#include "TwoThreads.h"

#include <algorithm>
#include <cstring>

namespace kest4 {

bool SameTexts::seenAsWritten(std::size_t group, std::string_view written, char kind,
                              std::uint64_t place, std::uint64_t phraseEnd) {
    for (std::uint32_t k = head_[group]; k != kNone; k = texts_[k].next)
        if (equal(texts_[k].written, written)) {
            mark(k, kind, place, phraseEnd);
            return true;
        }
    return false;
}

void SameTexts::seen(std::size_t group, std::string_view written, std::string_view normal,
                     char kind, std::uint64_t place, std::uint64_t phraseEnd) {
    mark(textOf(group, written, normal), kind, place, phraseEnd);
}

std::uint32_t SameTexts::textOf(std::size_t group, std::string_view written,
                                std::string_view normal) {
    std::uint32_t last = kNone;
    for (std::uint32_t k = head_[group]; k != kNone; k = texts_[k].next) {
        if (equal(texts_[k].normal, normal))
            return k;
        last = k;
    }
    // A text not seen before in this group.
    Text t;
    t.normal = keep(normal);
    t.written = written == normal ? t.normal : keep(written);
    texts_.push_back(t);
    const auto added = static_cast<std::uint32_t>(texts_.size() - 1);
    (last == kNone ? head_[group] : texts_[last].next) = added;
    return added;
}

void SameTexts::add(const SameTexts &other) {
    std::vector<std::uint32_t> ours(other.texts_.size(), kNone);
    for (std::size_t group = 0; group < head_.size(); ++group)
        for (std::uint32_t k = other.head_[group]; k != kNone; k = other.texts_[k].next) {
            const Text &t = other.texts_[k];
            ours[k] = textOf(group, other.view(t.written), other.view(t.normal));
            for (int kind = 0; kind < 2; ++kind)
                if (t.first[kind] != kNever)
                    mark(ours[k], kind != 0 ? 'w' : 'r', t.first[kind], t.end[kind]);
        }
    for (const Repeat &r : other.repeats_)
        keepRepeat({r.place, r.end, ours[r.text], r.kind});
    repeatTotal_ += other.repeatTotal_ - other.repeats_.size();
    droppedRepeatLines_.insert(droppedRepeatLines_.end(), other.droppedRepeatLines_.begin(),
                               other.droppedRepeatLines_.end());
}

void SameTexts::addFindings(FindingList &findings) const {
    struct Hit {
        std::uint64_t place;      // where the text is first marked the second way
        std::uint64_t end;        // where its phrase text ends there
        std::uint64_t firstPlace; // where it is first marked at all
        char kind;                // the second way
    };
    std::vector<Hit> hits;
    for (const Text &t : texts_) {
        if (t.first[0] == kNever || t.first[1] == kNever)
            continue;
        const bool rightFirst = t.first[0] < t.first[1];
        hits.push_back({std::max(t.first[0], t.first[1]), t.end[rightFirst ? 1 : 0],
                        std::min(t.first[0], t.first[1]), rightFirst ? 'w' : 'r'});
    }
    const std::size_t listed = std::min<std::size_t>(hits.size(), kListedPerKind);
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(listed), hits.end(),
                      [](const Hit &a, const Hit &b) { return a.place < b.place; });
    for (std::size_t k = 0; k < listed; ++k) {
        const Hit &h = hits[k];
        findings.add(
            FindingKind::SameText, h.place >> 32, 1, h.end,
            [&] {
                return sameTextMessage(h.kind, h.firstPlace >> 32,
                                       static_cast<std::int32_t>(h.firstPlace & 0xFFFFFFFF));
            },
            static_cast<std::int32_t>(h.place & 0xFFFFFFFF));
    }
    for (std::size_t k = listed; k < hits.size(); ++k)
        findings.addUnlistedLine(FindingKind::SameText, hits[k].place >> 32);
    findings.setTotal(FindingKind::SameText, hits.size());

    std::vector<Repeat> repeats = repeats_;
    std::sort(repeats.begin(), repeats.end(),
              [](const Repeat &a, const Repeat &b) { return a.place < b.place; });
    for (std::size_t k = 0; k < repeats.size() && k < kListedPerKind; ++k) {
        const Repeat &r = repeats[k];
        const std::uint64_t first = texts_[r.text].first[r.kind == 'w'];
        findings.add(
            FindingKind::Repeated, r.place >> 32, 1, r.end,
            [&] {
                return repeatedMessage(r.kind, first >> 32,
                                       static_cast<std::int32_t>(first & 0xFFFFFFFF));
            },
            static_cast<std::int32_t>(r.place & 0xFFFFFFFF));
    }
    for (std::size_t k = kListedPerKind; k < repeats.size(); ++k)
        findings.addUnlistedLine(FindingKind::Repeated, repeats[k].place >> 32);
    for (const std::uint64_t line : droppedRepeatLines_)
        findings.addUnlistedLine(FindingKind::Repeated, line);
    findings.setTotal(FindingKind::Repeated, repeatTotal_);
}

void SameTexts::mark(std::uint32_t text, char kind, std::uint64_t place, std::uint64_t phraseEnd) {
    Text &t = texts_[text];
    std::uint64_t &first = t.first[kind == 'w'];
    std::uint64_t &end = t.end[kind == 'w'];
    if (first == kNever) {
        first = place;
        end = phraseEnd;
        return;
    }
    if (place < first) {
        // The phrase seen before stands later: it is the one that repeats.
        std::swap(first, place);
        std::swap(end, phraseEnd);
    }
    keepRepeat({place, phraseEnd, text, kind});
}

void SameTexts::keepRepeat(const Repeat &repeat) {
    ++repeatTotal_;
    repeats_.push_back(repeat);
    // Only the first are listed: the rest are let go now and then.
    if (repeats_.size() >= 2 * kListedPerKind) {
        std::nth_element(repeats_.begin(), repeats_.begin() + kListedPerKind, repeats_.end(),
                         [](const Repeat &a, const Repeat &b) { return a.place < b.place; });
        if (keepRepeatLines_)
            for (std::size_t k = kListedPerKind; k < repeats_.size(); ++k)
                droppedRepeatLines_.push_back(repeats_[k].place >> 32);
        repeats_.resize(kListedPerKind);
    }
}

bool SameTexts::equal(Bytes b, std::string_view text) const {
    return b.size == text.size() &&
           std::memcmp(bytes_.data() + b.offset, text.data(), text.size()) == 0;
}

SameTexts::Bytes SameTexts::keep(std::string_view text) {
    const Bytes b{bytes_.size(), text.size()};
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return b;
}

namespace {

// From this many keys on, the walk for texts to compare goes on two threads:
// the keys of a file of 8 MB or more.
constexpr std::size_t kKeysForTwoWalks = std::size_t{1} << 16;

std::uint64_t hashOf(const PlacedKey &k) {
    return k.key & kHashBits;
}

WantedLine wantedLine(const PlacedKey &k, std::size_t group) {
    return {(k.key >> 1) & kOffsetMask, k.place & ~kShortText, static_cast<std::uint32_t>(group),
            (k.key & 1) != 0 ? 'w' : 'r'};
}

// A stretch of one part's sorted keys.
struct Run {
    const PlacedKey *begin;
    const PlacedKey *end;
};

// Any number of parts: their keys are walked together, a hash at a time.
void linesOfManyRuns(const std::vector<Run> &runs, std::size_t &groups,
                     std::vector<WantedLine> &wanted) {
    struct Cursor {
        const PlacedKey *at;
        const PlacedKey *end;
        const PlacedKey *groupStart;
    };
    std::vector<Cursor> cursors;
    for (const Run &run : runs)
        if (run.begin != run.end)
            cursors.push_back({run.begin, run.end, nullptr});
    constexpr std::uint64_t kNone = ~std::uint64_t{0}; // no key has all bits
    for (;;) {
        // The next key's hash, and every phrase of it in every part.
        std::uint64_t hash = kNone;
        for (const Cursor &c : cursors)
            if (c.at != c.end)
                hash = std::min(hash, hashOf(*c.at));
        if (hash == kNone)
            break;
        std::size_t phrases = 0;
        for (Cursor &c : cursors) {
            c.groupStart = c.at;
            for (; c.at != c.end && hashOf(*c.at) == hash; ++c.at)
                ++phrases;
        }
        if (phrases < 2)
            continue;
        for (const Cursor &c : cursors)
            for (const PlacedKey *p = c.groupStart; p != c.at; ++p)
                wanted.push_back(wantedLine(*p, groups));
        ++groups;
    }
}

// One or two parts, the common case: both are walked in one order, without
// branches that depend on the keys but for the rare key that has the same
// hash as the one before it, which begins or goes on with a group.
void linesOfOneOrTwoRuns(const std::vector<Run> &runs, std::size_t &groups,
                         std::vector<WantedLine> &wanted) {
    const PlacedKey *a = runs.empty() ? nullptr : runs[0].begin;
    const PlacedKey *const aEnd = runs.empty() ? nullptr : runs[0].end;
    const PlacedKey *b = runs.size() < 2 ? nullptr : runs[1].begin;
    const PlacedKey *const bEnd = runs.size() < 2 ? nullptr : runs[1].end;
    constexpr std::uint64_t kNone = ~std::uint64_t{0}; // no key has all bits
    std::uint64_t previous = kNone;
    std::uint64_t grouped = kNone; // the hash of the last group begun
    const PlacedKey *previousKey = nullptr;
    const auto next = [&](std::uint64_t hash, const PlacedKey *key) {
        if (hash == previous) [[unlikely]] {
            if (hash != grouped) {
                grouped = hash;
                ++groups;
                wanted.push_back(wantedLine(*previousKey, groups - 1));
            }
            wanted.push_back(wantedLine(*key, groups - 1));
        }
        previous = hash;
        previousKey = key;
    };
    while (a != aEnd && b != bEnd) {
        const std::uint64_t x = hashOf(*a);
        const std::uint64_t y = hashOf(*b);
        const bool first = x <= y;
        next(first ? x : y, first ? a : b);
        a += first;
        b += !first;
    }
    for (; a != aEnd; ++a)
        next(hashOf(*a), a);
    for (; b != bEnd; ++b)
        next(hashOf(*b), b);
}

void linesOfRuns(const std::vector<Run> &runs, std::size_t &groups,
                 std::vector<WantedLine> &wanted) {
    // A hash of two phrases or more is of a text marked both ways or more
    // than once one way, or of texts that only share the hash.
    if (runs.size() <= 2)
        linesOfOneOrTwoRuns(runs, groups, wanted);
    else
        linesOfManyRuns(runs, groups, wanted);
    std::sort(wanted.begin(), wanted.end(),
              [](const WantedLine &a, const WantedLine &b) { return a.offset < b.offset; });
}

} // namespace

std::vector<WantedLine> linesToCompare(const std::vector<PodArray<PlacedKey> *> &runs,
                                       std::size_t &groups) {
    // Many keys are walked in two halves at once, those of hashes below 2^63
    // and the rest, each half's lines then put in file order on its own
    // thread; the two are merged, the groups of the upper half numbered
    // after those of the lower, as one walk numbers them.
    std::size_t keys = 0;
    for (const PodArray<PlacedKey> *run : runs)
        keys += run->size();
    const std::size_t halves = keys >= kKeysForTwoWalks ? 2 : 1;
    std::vector<Run> half[2];
    for (PodArray<PlacedKey> *run : runs) {
        const PlacedKey *const begin = run->data();
        const PlacedKey *const end = begin + run->size();
        const PlacedKey *const middle =
            halves == 1 ? end : std::partition_point(begin, end, [](const PlacedKey &k) {
                return hashOf(k) < std::uint64_t{1} << 63;
            });
        half[0].push_back({begin, middle});
        half[1].push_back({middle, end});
    }
    std::size_t groupsOf[2] = {0, 0};
    std::vector<WantedLine> wantedOf[2];
    onTwoThreads(halves, [&](std::size_t k) { linesOfRuns(half[k], groupsOf[k], wantedOf[k]); });
    groups = groupsOf[0] + groupsOf[1];
    if (halves == 1)
        return std::move(wantedOf[0]);
    for (WantedLine &w : wantedOf[1])
        w.group += static_cast<std::uint32_t>(groupsOf[0]);
    std::vector<WantedLine> wanted(wantedOf[0].size() + wantedOf[1].size());
    std::merge(wantedOf[0].begin(), wantedOf[0].end(), wantedOf[1].begin(), wantedOf[1].end(),
               wanted.begin(),
               [](const WantedLine &a, const WantedLine &b) { return a.offset < b.offset; });
    return wanted;
}

int readTextsAgain(const TextSource &source, const std::vector<WantedLine> &wanted, bool utf8,
                   SameTexts &same) {
    const std::size_t halves = wanted.size() > 1 ? 2 : 1;
    std::vector<SameTexts> seen(halves, same);
    int errors[2] = {0, 0};
    onTwoThreads(halves, [&](std::size_t k) {
        const WantedLine *const begin = wanted.data() + wanted.size() * k / halves;
        const WantedLine *const end = wanted.data() + wanted.size() * (k + 1) / halves;
        errors[k] = source.readLines(begin, end, [&](const WantedLine &w, std::string_view line) {
            const PhraseParts phrase = splitPhraseLine(line);
            // A file changed since it was first read may hold something else here.
            if (phrase.kind != w.kind)
                return;
            const std::uint64_t phraseEnd = 1 + phrase.phrase.size();
            if (seen[k].seenAsWritten(w.group, phrase.phrase, w.kind, w.place, phraseEnd))
                return;
            const Normalized n = normalize(phrase.phrase, utf8);
            seen[k].seen(w.group, phrase.phrase, n.text, w.kind, w.place, phraseEnd);
        });
    });
    same = std::move(seen[0]);
    if (halves > 1)
        same.add(seen[1]);
    return errors[0] != 0 ? errors[0] : errors[1];
}

TextsFinder::TextsFinder(const std::vector<std::uint64_t> &longTexts, std::size_t count,
                         const std::vector<std::uint32_t> &shortTexts, bool utf8,
                         std::uint64_t hashMask)
    : same(count + shortTexts.size()), long_(longTexts), count_(count), short_(shortTexts),
      utf8_(utf8), hashMask_(hashMask) {}

void TextsFinder::line(const FileLineEvent &e) {
    if (e.lineClass != FileLineEvent::Class::Phrase)
        return;
    const PhraseParts parts = splitPhraseLine(e.text);
    if ((parts.kind != 'r' && parts.kind != 'w') || parts.phrase.empty())
        return;
    const Normalized n = normalize(parts.phrase, utf8_);
    if (n.empty)
        return;
    const std::uint64_t phraseEnd = 1 + parts.phrase.size();
    if (n.shortText != 0) {
        const auto at = std::lower_bound(short_.begin(), short_.end(), n.shortText);
        if (at != short_.end() && *at == n.shortText)
            same.seen(count_ + static_cast<std::size_t>(at - short_.begin()), parts.phrase, n.text,
                      parts.kind, placeOf(e.fileLine, e.id), phraseEnd);
        return;
    }
    const std::uint64_t hash = n.hash & hashMask_ & kHashBits;
    const auto begin = long_.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(count_);
    const auto at = std::lower_bound(begin, end, hash);
    if (at != end && *at == hash)
        same.seen(static_cast<std::size_t>(at - begin), parts.phrase, n.text, parts.kind,
                  placeOf(e.fileLine, e.id), phraseEnd);
}

} // namespace kest4
