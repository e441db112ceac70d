// What the window's phrase slot does with a phrase's width, modelled without drawing.

#include "PhraseWidth.h"

#include "PhraseWidthData.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kest4 {

namespace {

using namespace slotdata;

// Rows past the measured characters: Arabic letters in their joined forms,
// the lam-alef ligatures, and the widths of characters without a row.
constexpr std::uint16_t kFormRows = kRows;                  // + form * 256 + letter
constexpr std::uint16_t kLamAlefRows = kFormRows + 3 * 256; // + alef * 2 + joined
constexpr std::uint16_t kWideRow = kLamAlefRows + 8;
constexpr std::uint16_t kOtherRow = kWideRow + 1;
constexpr std::uint16_t kOtherBlockRows = kOtherRow + 1; // + index into kOtherBlocks
constexpr std::uint16_t kZeroRow = kOtherBlockRows + std::size(kOtherBlocks);

enum class Kind : std::uint8_t {
    Letter, // anything drawn with an advance of its own
    Space,  // white space a line may break after; at a line's end it takes no room
    Tab,
    Mark, // belongs to the character before it: no break between them
};

struct Unit {
    char32_t c;
    std::uint16_t row;
    Kind kind;
    bool breakBefore;                        // a line may begin here
    std::uint8_t faces = 0;                  // the faces of its run of one script, a bit each
    std::uint16_t kern = 0;                  // its pair with the next: 1 + index into kKerns, or 0
    const std::uint16_t *advances = nullptr; // the row's, one for each size
};

constexpr std::uint16_t kNoAdvance[kSizes] = {};

// The advances of a row, one for each size.
const std::uint16_t *advancesOf(std::uint16_t row) {
    if (row < kRows)
        return kAdvance[row];
    if (row < kLamAlefRows)
        return kArabicForm[row - kFormRows];
    if (row < kWideRow)
        return kLamAlef[row - kLamAlefRows];
    if (row == kWideRow)
        return kWideAdvance;
    if (row == kOtherRow)
        return kOtherAdvance;
    if (row < kZeroRow)
        return kOtherBlocks[row - kOtherBlockRows].by;
    return kNoAdvance;
}

int faceOf(std::uint16_t row) {
    if (row < kRows)
        return kFaceOfRow[row];
    if (row < kWideRow)
        return kFaceOfRow[0x0644]; // Arabic, as lam
    if (row == kWideRow)
        return kWideFace;
    if (row == kOtherRow)
        return kOtherFace;
    if (row < kZeroRow)
        return kOtherBlocks[row - kOtherBlockRows].face;
    return 0;
}

// The height lines take in the slot, `faces` giving the faces of each line:
// lines are set on whole pixels, a leading apart, and the text's height is
// rounded up, as the slot measures them.
class Height {
public:
    constexpr explicit Height(int size) : size_(size), h_(-kLeading[size]) {}
    // Adds a line; false once the lines are higher than the slot allows.
    constexpr bool add(unsigned faces) {
        std::int32_t ascent = 0, descent = 0;
        for (int f = 0; f < kFaces; ++f)
            if (faces & (1u << f)) {
                ascent = std::max(ascent, kAscent[size_][f]);
                descent = std::max(descent, kDescent[size_][f]);
            }
        h_ = (h_ + kLeading[size_] + 63) / 64 * 64 + ascent + descent;
        return (h_ + 63) / 64 * 64 <= kTextHeight;
    }

private:
    int size_;
    std::int32_t h_;
};

// The most lines of any one face that fit the slot, by size.
constexpr std::array<int, kSizes> kMostLinesAt = [] {
    std::array<int, kSizes> most{};
    for (int size = 0; size < kSizes; ++size)
        for (int f = 0; f < kFaces; ++f) {
            Height h(size);
            int lines = 0;
            while (lines < 100 && h.add(1u << f))
                ++lines;
            most[size] = std::max(most[size], lines);
        }
    return most;
}();
constexpr int kMostLinesAtFloor = kMostLinesAt[kSizes - 1];

// Whether kerning only ever narrows a pair of ASCII characters.
constexpr bool kAsciiKerningNarrows = [] {
    for (const Kern &k : kKerns)
        for (const std::int16_t by : k.by)
            if (k.first < 128 && k.second < 128 && by > 0)
                return false;
    return true;
}();

// For each ASCII character, its advance at the layout's size, and above it
// (from bit 32) the least room it takes at the smallest size, kerned with
// any character after it; none for a blank.
constexpr std::array<std::uint64_t, 128> kAsciiSums = [] {
    std::array<std::uint64_t, 128> sums{};
    for (std::size_t c = 0x20; c < 0x7F; ++c) {
        std::int32_t least = c == ' ' ? 0 : kAdvance[c][kSizes - 1];
        std::int32_t kern = 0;
        for (const Kern &k : kKerns)
            if (k.first == c)
                kern = std::min<std::int32_t>(kern, k.by[kSizes - 1]);
        least = std::max<std::int32_t>(0, least + kern);
        sums[c] = static_cast<std::uint64_t>(least) << 32 | kAdvance[c][0];
    }
    return sums;
}();

// Whether two lines of the phrase font fit the slot at the layout's size.
constexpr bool kTwoLinesAtLayoutSize = [] {
    Height h(0);
    return h.add(1) && h.add(1);
}();

// The row of a character measured on its own, or none.
constexpr int measuredRow(char32_t c) {
    for (const Block &b : kBlocks)
        if (c >= b.first && c <= b.last)
            return static_cast<int>(b.row + (c - b.first));
    return -1;
}

// Lookups built once from the measured data: the kerning pairs that begin
// with each character, and the overhang of each measured character.
struct Lookups {
    // For each character below kKernedBelow, where its pairs stand in kKerns
    // (sorted by first character, then second): from, to.
    static constexpr char32_t kKernedBelow = 0x0460;
    std::array<std::array<std::uint16_t, 2>, kKernedBelow> kerns{};
    std::array<std::uint8_t, kRows> overhang{}; // 1 + index into kOverhangs
    constexpr Lookups() {
        for (std::size_t i = 0; i < std::size(kKerns); ++i) {
            auto &range = kerns[kKerns[i].first];
            if (range[0] == range[1])
                range[0] = static_cast<std::uint16_t>(i);
            range[1] = static_cast<std::uint16_t>(i + 1);
        }
        for (std::size_t i = 0; i < std::size(kOverhangs); ++i)
            overhang[static_cast<std::size_t>(measuredRow(kOverhangs[i].c))] =
                static_cast<std::uint8_t>(i + 1);
    }
};
static_assert(std::size(kOverhangs) < 255);
constexpr Lookups kLookups;

// The kerning of a pair: 1 + its index into kKerns, 0 for none.
std::uint16_t kernIndex(char32_t a, char32_t b) {
    if (a >= Lookups::kKernedBelow || b > 0xFFFF)
        return 0;
    const auto &range = kLookups.kerns[a];
    const Kern *first = kKerns + range[0];
    const Kern *last = kKerns + range[1];
    const Kern *at = std::lower_bound(
        first, last, b, [](const Kern &k, char32_t second) { return k.second < second; });
    return at != last && at->second == b ? static_cast<std::uint16_t>(at - kKerns + 1) : 0;
}

std::int32_t kernOf(int size, std::uint16_t index) {
    return index == 0 ? 0 : kKerns[index - 1].by[size];
}

std::int32_t overhangOf(int size, const Unit &u) {
    if (u.row >= kRows)
        return 0;
    const std::uint8_t k = kLookups.overhang[u.row];
    return k == 0 ? 0 : kOverhangs[k - 1].by[size];
}

// The most any letter reaches past its advance at the layout's size.
constexpr std::int32_t kMostOverhang = [] {
    std::int32_t most = 0;
    for (const Overhang &o : kOverhangs)
        most = std::max<std::int32_t>(most, o.by[0]);
    return most;
}();

// White space at which a line may break: Unicode white space but for the
// no-break spaces, as Qt's line breaking treats it.
bool isBreakingSpace(char32_t c) {
    return c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
           c == 0x3000;
}

// What a tab takes, `x` from the start of its line: it reaches the next tab
// stop, and the slot sets a stop every eight widths of "x", rounded to a
// whole pixel. Qt divides the position by the stop in 1/64 and rounds the
// quotient, so a tab just short of a stop goes on to the next.
std::int32_t tabAdvance(int size, std::int32_t x) {
    const std::int32_t stop = (8 * kAdvance[std::size_t{'x'}][size] + 32) / 64 * 64;
    const std::int32_t quotient = (x * 64 + stop / 2) / stop; // in 1/64
    return (quotient / 64 + 1) * stop - x;
}

// The characters of a phrase as the window shows them: decoded, with every
// character that would start a new line shown as a blank.
template <typename Sink> void decode(std::string_view bytes, TextEncoding encoding, Sink &&sink) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char32_t c;
        if (b < 0x80) {
            c = b;
            ++i;
        } else if (encoding == TextEncoding::Windows1252) {
            c = windows1252CodePoint(b);
            ++i;
        } else if (const std::size_t length = utf8SequenceLength(bytes.substr(i)); length > 0) {
            c = utf8CodePoint(bytes.substr(i), length);
            i += length;
        } else {
            c = 0xFFFD;
            ++i;
        }
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            c = ' ';
        if (!sink(c))
            return;
    }
}

Unit unitOf(char32_t c) {
    Unit u{c, kZeroRow, Kind::Letter, false};
    if (c == '\t') {
        u.kind = Kind::Tab;
        return u;
    }
    if (isBreakingSpace(c))
        u.kind = Kind::Space;
    const int row = measuredRow(c);
    if (c >= 0x80) {
        const auto gcb =
            u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ) {
            u.kind = Kind::Mark;
            if (row < 0)
                return u; // draws nothing of its own
        } else if (row < 0 && u_hasBinaryProperty(static_cast<UChar32>(c),
                                                  UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            return u;
        }
    }
    if (row >= 0) {
        u.row = static_cast<std::uint16_t>(row);
    } else {
        const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
        u.row = width == U_EA_WIDE || width == U_EA_FULLWIDTH ? kWideRow : kOtherRow;
        for (std::size_t k = 0; u.row == kOtherRow && k < std::size(kOtherBlocks); ++k)
            if (c >= kOtherBlocks[k].first && c <= kOtherBlocks[k].last)
                u.row = static_cast<std::uint16_t>(kOtherBlockRows + k);
    }
    return u;
}

// Arabic letters take the form their neighbours join them in; lam and alef
// become one ligature.
void joinArabic(std::vector<Unit> &units) {
    const auto joining = [&](std::size_t i) {
        return static_cast<UJoiningType>(
            u_getIntPropertyValue(static_cast<UChar32>(units[i].c), UCHAR_JOINING_TYPE));
    };
    const auto neighbour = [&](std::size_t i, int step) -> UJoiningType {
        for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + step;
             k >= 0 && k < static_cast<std::ptrdiff_t>(units.size()); k += step) {
            const UJoiningType t = joining(static_cast<std::size_t>(k));
            if (t != U_JT_TRANSPARENT)
                return t;
        }
        return U_JT_NON_JOINING;
    };
    const auto nextLetter = [&](std::size_t i) -> std::size_t {
        for (std::size_t k = i + 1; k < units.size(); ++k)
            if (joining(k) != U_JT_TRANSPARENT)
                return k;
        return units.size();
    };
    constexpr char32_t kLam = 0x0644;
    constexpr char32_t kAlefs[] = {0x0622, 0x0623, 0x0625, 0x0627};
    for (std::size_t i = 0; i < units.size(); ++i) {
        Unit &u = units[i];
        if (u.c < 0x0600 || u.c > 0x06FF)
            continue;
        const UJoiningType type = joining(i);
        if (type != U_JT_DUAL_JOINING && type != U_JT_RIGHT_JOINING)
            continue;
        const UJoiningType before = neighbour(i, -1);
        const bool joinsBefore = before == U_JT_DUAL_JOINING || before == U_JT_LEFT_JOINING ||
                                 before == U_JT_JOIN_CAUSING;
        if (u.c == kLam) {
            const std::size_t next = nextLetter(i);
            if (next < units.size()) {
                const char32_t *alef =
                    std::find(std::begin(kAlefs), std::end(kAlefs), units[next].c);
                if (alef != std::end(kAlefs)) {
                    u.row = static_cast<std::uint16_t>(
                        kLamAlefRows + (alef - std::begin(kAlefs)) * 2 + (joinsBefore ? 1 : 0));
                    units[next].row = kZeroRow;
                    i = next;
                    continue;
                }
            }
        }
        const UJoiningType after = neighbour(i, 1);
        const bool joinsAfter = type == U_JT_DUAL_JOINING &&
                                (after == U_JT_DUAL_JOINING || after == U_JT_RIGHT_JOINING ||
                                 after == U_JT_JOIN_CAUSING);
        const int letter = static_cast<int>(u.c - 0x0600);
        if (joinsBefore && joinsAfter)
            u.row = static_cast<std::uint16_t>(kFormRows + 2 * 256 + letter);
        else if (joinsBefore)
            u.row = static_cast<std::uint16_t>(kFormRows + letter);
        else if (joinsAfter)
            u.row = static_cast<std::uint16_t>(kFormRows + 256 + letter);
    }
}

// Where a line may begin inside a run of characters other than white space,
// by the Unicode line breaking rules.
void markLineBreaks(std::vector<Unit> &units, std::u16string &utf16,
                    std::vector<std::int32_t> &offsets) {
    utf16.clear();
    offsets.clear();
    for (const Unit &u : units) {
        offsets.push_back(static_cast<std::int32_t>(utf16.size()));
        if (u.c < 0x10000) {
            utf16 += static_cast<char16_t>(u.c);
        } else {
            utf16 += static_cast<char16_t>(0xD7C0 + (u.c >> 10));
            utf16 += static_cast<char16_t>(0xDC00 | (u.c & 0x3FF));
        }
    }
    thread_local std::unique_ptr<icu::BreakIterator> lines;
    UErrorCode status = U_ZERO_ERROR;
    if (!lines) {
        lines.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            lines.reset();
    }
    if (!lines) {
        // No rules to hand: wide characters may be broken between.
        for (std::size_t i = 1; i < units.size(); ++i)
            units[i].breakBefore = units[i].row == kWideRow || units[i - 1].row == kWideRow;
        return;
    }
    UText text = UTEXT_INITIALIZER;
    status = U_ZERO_ERROR;
    utext_openUChars(&text, utf16.data(), static_cast<std::int64_t>(utf16.size()), &status);
    lines->setText(&text, status);
    std::size_t k = 0;
    for (std::int32_t at = lines->next(); at != icu::BreakIterator::DONE; at = lines->next()) {
        while (k < units.size() && offsets[k] < at)
            ++k;
        if (k < units.size() && offsets[k] == at)
            units[k].breakBefore = true;
    }
    // The iterator keeps a pointer into the buffer, which outlives it and
    // is written again only when the iterator is given the next text.
    utext_close(&text);
}

bool isBlank(const Unit &u) {
    return u.kind == Kind::Space || u.kind == Kind::Tab;
}

// Qt sets each run of one script in the faces of all its characters: a line
// is as high as the runs it holds. Characters common to scripts, and marks,
// belong to the run they stand in.
void markRuns(std::vector<Unit> &units) {
    std::size_t start = 0;
    UScriptCode script = USCRIPT_COMMON;
    unsigned faces = 0;
    const auto close = [&](std::size_t end) {
        for (std::size_t k = start; k < end; ++k)
            units[k].faces = static_cast<std::uint8_t>(faces);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode own = uscript_getScript(static_cast<UChar32>(units[i].c), &status);
        if (own != USCRIPT_COMMON && own != USCRIPT_INHERITED && own != USCRIPT_UNKNOWN &&
            own != script) {
            if (script != USCRIPT_COMMON) {
                close(i);
                start = i;
                faces = 0;
            }
            script = own;
        }
        faces |= 1u << faceOf(units[i].row);
    }
    close(units.size());
}

// The phrase at one type size.
class Layout {
public:
    Layout(const std::vector<Unit> &units, int size) : u_(units), size_(size) {}

    // Whether the phrase fits the slot with its lines broken at word
    // boundaries; where a word alone is wider than a line, it fits only if
    // `breakWords`, and that line is then broken between any two characters.
    bool fits(bool breakWords) const {
        Height height(size_);
        for (std::size_t at = 0; at < u_.size();) {
            std::size_t next = line(at, false);
            if (next == kOverflow) {
                if (!breakWords)
                    return false;
                next = line(at, true);
            }
            unsigned faces = 0;
            for (std::size_t k = at; k < next; ++k)
                faces |= u_[k].faces;
            if (!height.add(faces))
                return false;
            at = next;
        }
        return true;
    }

private:
    static constexpr std::size_t kOverflow = ~std::size_t{0};

    // A line laid out from `at`: where the next line begins, or kOverflow
    // when the line's first word is wider than the line. The line takes a
    // word, or with `anywhere` a character (with its marks), while it fits;
    // white space at its end takes no room. A tab is set on its own: what
    // stands before it is set, then the tab if it reaches no further than
    // the line's end; else the line ends there.
    std::size_t line(std::size_t at, bool anywhere) const {
        std::int32_t width = 0, pending = 0, overhang = 0;
        bool any = false;        // the line holds something
        bool anyPending = false; // blanks wait to be set
        std::size_t i = at;
        std::size_t next = u_.size();
        while (i < u_.size()) {
            if (u_[i].kind == Kind::Space) {
                pending += advance(i++);
                anyPending = true;
                continue;
            }
            if (u_[i].kind == Kind::Tab) {
                if (any && width + pending > kLineWidth) {
                    next = i;
                    break;
                }
                width += pending;
                any = any || anyPending;
                pending = 0;
                anyPending = false;
                const std::int32_t tab = tabAdvance(size_, width);
                if (any && width + tab > kLineWidth) {
                    next = i + 1;
                    break;
                }
                width += tab;
                any = true;
                overhang = 0;
                ++i;
                continue;
            }
            std::size_t j = i;
            std::int32_t run = 0;
            do
                run += advance(j++);
            while (j < u_.size() &&
                   (anywhere ? u_[j].kind == Kind::Mark : !isBlank(u_[j]) && !u_[j].breakBefore));
            const std::int32_t over = overhangOf(size_, u_[j - 1]);
            if (any && width + pending + run + over > kLineWidth) {
                next = i;
                break;
            }
            width += pending + run;
            pending = 0;
            anyPending = false;
            overhang = over;
            any = true;
            i = j;
        }
        return !anywhere && width + overhang > kLineWidth ? kOverflow : next;
    }

    // A character's advance, kerned with the next; a tab's depends on where it stands.
    std::int32_t advance(std::size_t i) const {
        return u_[i].advances[size_] + kernOf(size_, u_[i].kern);
    }

    const std::vector<Unit> &u_;
    int size_;
};

// The phrase's characters for the slow path, kept from one phrase to the
// next so that a phrase costs no allocation.
struct Scratch {
    std::vector<Unit> units;
    std::u16string utf16;
    std::vector<std::int32_t> offsets;
    Scratch() {
        units.reserve(4096);
        utf16.reserve(8192);
        offsets.reserve(4096);
    }
};

// The least advance an Arabic letter takes in any of its forms at the
// smallest size; none for an alef, which may join lam in one ligature.
std::int32_t leastArabicAtFloor(const Unit &u) {
    const int letter = static_cast<int>(u.c - 0x0600);
    constexpr int kFloor = kSizes - 1;
    if (u.c == 0x0622 || u.c == 0x0623 || u.c == 0x0625 || u.c == 0x0627)
        return 0;
    std::int32_t least = kAdvance[u.row][kFloor];
    for (int form = 0; form < 3; ++form)
        least = std::min<std::int32_t>(least, kArabicForm[form * 256 + letter][kFloor]);
    return least;
}

} // namespace

SlotFit slotFit(std::string_view phrase, TextEncoding encoding) {
    constexpr int kFloor = kSizes - 1;
    // A phrase whose letters alone fill more than every line at the smallest
    // size is cut, however its lines are broken.
    constexpr std::int32_t kMostInk = kMostLinesAtFloor * (kLineWidth + 64);

    // Most phrases are ASCII and fit two lines at the layout's size, which
    // their advances alone tell (kerning only narrows ASCII text): filling
    // the first line greedily leaves at most its widest word short of the
    // line's end, and the second holds the rest. A long one is known to be
    // cut as soon as its letters are too wide for the smallest size.
    if (kAsciiKerningNarrows && kTwoLinesAtLayoutSize) {
        constexpr std::uint64_t kCutInk = std::uint64_t{kMostInk + 1} << 32;
        const auto *bytes = reinterpret_cast<const unsigned char *>(phrase.data());
        // The width at the layout's size, and above it the ink at the smallest.
        std::uint64_t sums = 0;
        std::size_t i = 0;
        // Eight bytes at a time while all are printable ASCII (0x20 to 0x7E).
        for (; i + 8 <= phrase.size() && sums < kCutInk; i += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes + i, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
            const std::uint64_t below = (eight - 0x20 * kOnes) & ~eight;
            const std::uint64_t above = (eight + kOnes) | eight;
            if ((below | above) & kHighs)
                break;
            sums += kAsciiSums[bytes[i]] + kAsciiSums[bytes[i + 1]] + kAsciiSums[bytes[i + 2]] +
                    kAsciiSums[bytes[i + 3]] + kAsciiSums[bytes[i + 4]] + kAsciiSums[bytes[i + 5]] +
                    kAsciiSums[bytes[i + 6]] + kAsciiSums[bytes[i + 7]];
        }
        for (; i < phrase.size() && sums < kCutInk; ++i) {
            if (static_cast<unsigned char>(bytes[i] - 0x20) > 0x7E - 0x20)
                break;
            sums += kAsciiSums[bytes[i]];
        }
        if (sums >= kCutInk)
            return SlotFit::Cut;
        if (i == phrase.size()) {
            constexpr std::int32_t kRoom = 2 * kLineWidth - 2 * kMostOverhang - 64;
            const auto width = static_cast<std::int32_t>(sums & 0xFFFFFFFF);
            if (width + kMostOverhang <= kLineWidth)
                return SlotFit::Whole;
            if (width <= kRoom) {
                std::int32_t word = 0, widest = 0;
                for (std::size_t k = 0; k < phrase.size(); ++k) {
                    word = bytes[k] == ' ' ? 0 : word + kAdvance[bytes[k]][0];
                    widest = std::max(widest, word);
                }
                if (width + widest <= kRoom)
                    return SlotFit::Whole;
            }
        }
    }

    thread_local Scratch scratch;
    std::vector<Unit> &units = scratch.units;
    units.clear();
    // The letters' ink (each letter's advance, kerned with what follows it)
    // decides a cut before the rest of a long phrase is looked at.
    std::int32_t ink = 0;
    char32_t letter = 0; // the character before when it is a letter, else 0
    bool cut = false, arabic = false;
    decode(phrase, encoding, [&](char32_t c) {
        const Unit u = unitOf(c);
        units.push_back(u);
        if (letter != 0)
            ink += kernOf(kFloor, kernIndex(letter, c));
        if (isBlank(u)) {
            letter = 0;
            return true;
        }
        const bool joins = c >= 0x0600 && c <= 0x06FF && u.row < kRows;
        arabic = arabic || joins;
        ink += joins ? leastArabicAtFloor(u) : advancesOf(u.row)[kFloor];
        letter = c;
        cut = ink > kMostInk;
        return !cut;
    });
    if (cut)
        return SlotFit::Cut;
    if (arabic)
        joinArabic(units);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i].advances = advancesOf(units[i].row);
        if (i + 1 < units.size())
            units[i].kern = kernIndex(units[i].c, units[i + 1].c);
    }
    markRuns(units);
    markLineBreaks(units, scratch.utf16, scratch.offsets);

    // The slot tries every size with lines broken at word boundaries, then
    // every size with words broken too, and cuts what fits none. Which
    // smaller size it takes does not matter here: the smallest is tried
    // first, as the likeliest to fit, then the others.
    // A size at which the letters alone are wider than all the lines that
    // could fit is not tried.
    std::array<std::int32_t, kSizes> inkAt{};
    for (const Unit &u : units) {
        if (isBlank(u))
            continue;
        for (int size = 0; size < kSizes; ++size)
            inkAt[size] += u.advances[size];
        if (u.kern != 0)
            for (int size = 0; size < kSizes; ++size)
                inkAt[size] += kKerns[u.kern - 1].by[size];
    }
    constexpr int kOrder[kSizes] = {0, kFloor, 1, 2, 3, 4, 5, 6, 7, 8};
    static_assert(kSizes == 10 && kFloor == 9);
    for (const bool breakWords : {false, true})
        for (const int size : kOrder)
            if (inkAt[size] <= kMostLinesAt[size] * (kLineWidth + 64) &&
                Layout(units, size).fits(breakWords))
                return size == 0 ? SlotFit::Whole : SlotFit::Smaller;
    return SlotFit::Cut;
}

} // namespace kest4
