#pragma once

// Phrase texts given twice: the phrases whose keys match are read again and
// their texts compared in full, so that only texts that are the same are
// called so, whatever the keys' hashes do.

#include "Findings.h"
#include "PhraseKeys.h"
#include "TextSource.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kest4 {

// For each group of phrases that share a key and are marked both ways or
// more than once one way, the different texts among them, each with where it
// is first marked 'r' and first marked 'w', and the first of the phrases that
// repeat a text with the same kind. Only these texts are kept, one copy of
// each in normal form and one as it was first written.
class SameTexts {
public:
    explicit SameTexts(std::size_t groups) : head_(groups, kNone) {}

    // A phrase of a group, if its text is written as one seen before is:
    // then it is that text, whose normal form need not be made. `phraseEnd`
    // is where its phrase text ends in its line.
    bool seenAsWritten(std::size_t group, std::string_view written, char kind, std::uint64_t place,
                       std::uint64_t phraseEnd);
    // A phrase of a group, with its text as written and in normal form.
    void seen(std::size_t group, std::string_view written, std::string_view normal, char kind,
              std::uint64_t place, std::uint64_t phraseEnd);
    // Takes in what another reading of other phrases of the same groups saw.
    void add(const SameTexts &other);
    // The texts marked both ways, each where it is first marked the second
    // way, naming where it was first marked; and the phrases that repeat a
    // text with its kind, naming where it first stands so: added to `findings`.
    void addFindings(FindingList &findings) const;
    // Keeps the line of each repeat let go (past those listed), for the
    // findings' lines; off, they are only counted.
    void keepRepeatLines(bool keep) { keepRepeatLines_ = keep; }

private:
    bool keepRepeatLines_ = false;
    std::vector<std::uint64_t> droppedRepeatLines_; // file lines of repeats let go
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    struct Bytes {
        std::uint64_t offset = 0; // in bytes_
        std::uint64_t size = 0;
    };
    struct Text {
        std::uint64_t first[2] = {kNever, kNever}; // places, by kind: r, w
        std::uint64_t end[2] = {0, 0};             // where the phrase text ends there
        Bytes normal;
        Bytes written;
        std::uint32_t next = kNone; // the group's next text
    };
    // A phrase that repeats a text with the same kind.
    struct Repeat {
        std::uint64_t place;
        std::uint64_t end;
        std::uint32_t text;
        char kind;
    };
    // The text of a group whose normal form is `normal`, added if new.
    std::uint32_t textOf(std::size_t group, std::string_view written, std::string_view normal);
    void mark(std::uint32_t text, char kind, std::uint64_t place, std::uint64_t phraseEnd);
    // Counts a repeat, and keeps it while it is among the first.
    void keepRepeat(const Repeat &repeat);
    std::string_view view(Bytes b) const {
        return {bytes_.data() + b.offset, static_cast<std::size_t>(b.size)};
    }
    bool equal(Bytes b, std::string_view text) const;
    Bytes keep(std::string_view text);

    std::vector<std::uint32_t> head_; // each group's first text
    std::vector<Text> texts_;
    std::vector<char> bytes_;
    std::vector<Repeat> repeats_; // the first of them, in no order
    std::uint64_t repeatTotal_ = 0;
};

// The phrases to read again, from the keys and places of every phrase: those
// of each key that is marked both ways or more than once one way, numbered as
// groups (in the order of their hashes), in file order. The keys of each part
// stand sorted; the parts are walked together, many keys in two halves on two
// threads.
std::vector<WantedLine> linesToCompare(const std::vector<PodArray<PlacedKey> *> &runs,
                                       std::size_t &groups);

// Reads again the wanted lines, half of them on each of two threads, and
// compares their texts into `same`. Returns the error of a read that failed.
int readTextsAgain(const TextSource &source, const std::vector<WantedLine> &wanted, bool utf8,
                   SameTexts &same);

// The second reading, for a file whose places were not kept: finds the
// phrases of each text to compare and compares their texts. The hashes of
// long texts stand in longTexts[0, count), sorted; short texts are themselves.
class TextsFinder : public LineObserver {
public:
    TextsFinder(const std::vector<std::uint64_t> &longTexts, std::size_t count,
                const std::vector<std::uint32_t> &shortTexts, bool utf8, std::uint64_t hashMask);
    void line(const FileLineEvent &e) override;

    SameTexts same;

private:
    const std::vector<std::uint64_t> &long_;
    std::size_t count_;
    const std::vector<std::uint32_t> &short_;
    bool utf8_;
    std::uint64_t hashMask_;
};

} // namespace kest4
