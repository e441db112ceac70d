#include "Checker.h"

#include "PhraseFile.h"
#include "PhraseLine.h"
#include "PhraseWidth.h"
#include "Problem.h"
#include "QuizMode.h"
#include "Texts.h"

#include <algorithm>
#include <array>
#include <atomic>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

namespace kest4 {

namespace {

constexpr std::string_view kUsage =
    "Usage: kest4-check FILE\n"
    "       kest4-check --list FILE\n"
    "       kest4-check --problems N [--seed S] [--mode right|wrong] FILE\n"
    "\n"
    "Checks a KEST4 question file as the program reads it.\n"
    "  FILE                 report: summary, verdict, playable modes, one line per finding\n"
    "  --list               the phrase list: ID, kind (r, w or -), phrase, explanation\n"
    "  --problems N         N problems formed as the program forms them\n"
    "  --seed S             seed for --problems (default: from the clock)\n"
    "  --mode right|wrong   ClickRight (default) or ClickWrong for --problems\n"
    "Exit status: 0 accepted and both modes playable, 1 refused or a mode not playable,\n"
    "2 file missing or unreadable, or wrong usage.\n";

// Past this many findings of one kind the report counts the rest.
constexpr std::size_t kListedPerKind = 100;

enum class FindingKind {
    CutLine,
    NoKind,
    EmptyPhrase,
    Unexplained,
    SameText,
    Invisible,
    DrawnSmaller,
    DrawnCut,
    TextEnd,
    Encoding,
};
constexpr std::size_t kFindingKinds = 10;

// What the count of unlisted findings of a kind is called.
constexpr std::string_view kFindingNames[kFindingKinds] = {
    "lines longer than 4096 bytes",
    "lines of no kind",
    "empty phrase texts",
    "wrong phrases without explanation",
    "phrase texts marked both 'r' and 'w'",
    "phrases with invisible characters",
    "phrases drawn in smaller type",
    "phrases too long to be shown whole",
    "NUL bytes",
    "encoding findings",
};

struct Finding {
    std::uint64_t fileLine;
    std::string text;
    std::int32_t id = -1; // the phrase's ID, named after the text; -1 for none
};

// The findings of a report: the first of each kind listed, the rest counted,
// so that a file of millions of faulty lines is reported in little memory.
class Findings {
public:
    template <typename Text>
    void add(FindingKind kind, std::uint64_t fileLine, Text &&text, std::int32_t id = -1) {
        const auto k = static_cast<std::size_t>(kind);
        if (listed_[k].size() < kListedPerKind)
            listed_[k].push_back({fileLine, std::string(text()), id});
        ++total_[k];
    }
    // Adds the findings of a later part of the file, whose lines and IDs
    // were counted from its own start.
    void append(const Findings &later, std::uint64_t lineOffset, std::int32_t idOffset) {
        for (std::size_t k = 0; k < kFindingKinds; ++k) {
            for (const Finding &f : later.listed_[k])
                if (listed_[k].size() < kListedPerKind)
                    listed_[k].push_back(
                        {f.fileLine + lineOffset, f.text, f.id < 0 ? f.id : f.id + idOffset});
            total_[k] += later.total_[k];
        }
    }
    void drop(FindingKind kind) {
        listed_[static_cast<std::size_t>(kind)].clear();
        total_[static_cast<std::size_t>(kind)] = 0;
    }
    // Every listed finding, by file line.
    std::vector<Finding> listed() const {
        std::vector<Finding> all;
        for (const auto &kind : listed_)
            all.insert(all.end(), kind.begin(), kind.end());
        std::stable_sort(all.begin(), all.end(), [](const Finding &a, const Finding &b) {
            return a.fileLine < b.fileLine;
        });
        return all;
    }
    std::uint64_t unlisted(std::size_t kind) const { return total_[kind] - listed_[kind].size(); }
    void setTotal(FindingKind kind, std::uint64_t total) {
        total_[static_cast<std::size_t>(kind)] = total;
    }

private:
    std::array<std::vector<Finding>, kFindingKinds> listed_;
    std::array<std::uint64_t, kFindingKinds> total_{};
};

std::string byteName(unsigned char c) {
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", c);
    return buf;
}

std::string idNote(std::int32_t id) {
    return " (ID " + std::to_string(id) + ")";
}

// --- Look-alike phrases ------------------------------------------------------

// The direction controls: they change the order and the side in which
// text is drawn.
bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that draw nothing of their own and can hide a fault or fake
// one: zero-width characters and the direction controls. A phrase that holds
// one is warned about.
bool isInvisible(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || c == 0x180E ||
           isDirectionControl(c);
}

// Unicode white space.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// What a character beyond ASCII is to the comparison of texts.
enum class Drawn : unsigned char {
    Visible, // drawn
    Blank,   // white space
    Ignored, // draws nothing and changes nothing that is drawn: left out
    Shaping, // draws nothing of its own, but changes what is drawn: kept
};

// Default-ignorable characters (Unicode's property) draw nothing. Most also
// change nothing around them: the soft hyphen, the zero-width space, the word
// joiner, the byte-order mark, and the like are left out. Those that change
// what is drawn are kept: the joiners (which join or part letters), the
// direction controls, the variation selectors (which choose a glyph), the
// Mongolian vowel separator (which shapes the letter before it) and the tag
// characters (which make flags of emoji).
Drawn drawnAs(char32_t c) {
    if (isWhiteSpace(c))
        return Drawn::Blank;
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return Drawn::Visible;
    if (c == 0x200C || c == 0x200D || c == 0x180E || isDirectionControl(c) ||
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_VARIATION_SELECTOR) ||
        (c >= 0xE0020 && c <= 0xE007F))
        return Drawn::Shaping;
    return Drawn::Ignored;
}

// A character that NFC may change, or join to the one before it: any but
// those that are in NFC on their own (quick check "yes") and combine with
// nothing before them (combining class 0). A text of none of them is in NFC.
bool nfcMayChange(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NFC_QUICK_CHECK) != UNORM_YES ||
           u_getCombiningClass(static_cast<UChar32>(c)) != 0;
}

// Both of the above in a byte: how it is drawn in the low bits, and
// kNfcMayChange.
constexpr unsigned char kNfcMayChange = 0x10;
unsigned char classOfChar(char32_t c) {
    const auto of = [](char32_t k) {
        return static_cast<unsigned char>(static_cast<unsigned char>(drawnAs(k)) |
                                          (nfcMayChange(k) ? kNfcMayChange : 0));
    };
    // ICU's answers for the Basic Multilingual Plane, kept by pages of 256
    // characters, each asked on the first character of it that comes (by
    // either thread); the other planes are asked each time.
    if (c >= 0x10000)
        return of(c);
    static std::array<std::atomic<const unsigned char *>, 256> pages{};
    std::atomic<const unsigned char *> &slot = pages[c >> 8];
    const unsigned char *page = slot.load(std::memory_order_acquire);
    if (page == nullptr) {
        auto *asked = new unsigned char[256];
        for (char32_t k = 0; k < 256; ++k)
            asked[k] = of((c & ~char32_t{0xFF}) | k);
        if (slot.compare_exchange_strong(page, asked, std::memory_order_acq_rel))
            page = asked;
        else
            delete[] asked; // the other thread's is kept
    }
    return page[c & 0xFF];
}

// A phrase text as it is compared with others, in the form in which two
// texts that are drawn the same are the same bytes: white space trimmed from
// both ends and every run of it one blank, the characters that change nothing
// drawn left out, the rest in Unicode's NFC (so that a letter and its accent
// written as one character or as two are alike). What is kept is a 64-bit
// hash of that text's UTF-8 bytes and, for a text of at most three bytes, the
// text itself; `text` is the normal form until the next text is normalised
// on this thread.
struct Normalized {
    std::uint64_t hash = 0;
    std::uint32_t shortText = 0; // the bytes of a text of 1 to 3 bytes; 0 for a longer one
    bool empty = true;           // nothing is left to see
    bool invisible = false;      // it holds an invisible character
    bool nonAscii = false;
    std::string_view text;
};

__extension__ typedef unsigned __int128 Wide;

// The high and low halves of a 128-bit product, folded into 64 bits.
std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// A 64-bit hash of a text in normal form, sixteen bytes at a time. Each
// block's two halves are multiplied, each first mixed with a constant that
// holds a byte 0xFF, which valid UTF-8 never holds: neither factor is ever
// zero, so no block is lost. The running hash is rotated and multiplied by an
// odd number, which loses nothing of it, before each block's product is added:
// no block can cancel what came before it, and the order of the blocks
// counts. A last mix, which loses nothing either, spreads the bits so that the
// lowest can carry the kind.
std::uint64_t hashBytes(std::string_view bytes) {
    constexpr std::uint64_t kSeed = 0xa0761d6478bd642fULL;
    constexpr std::uint64_t kFirstHalf = 0xe7037ed1a0b4ffdbULL;
    constexpr std::uint64_t kSecondHalf = 0x8ebc6af0ff88c6e3ULL;
    constexpr std::uint64_t kTurn = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = kSeed ^ bytes.size();
    const auto add = [&h](std::uint64_t a, std::uint64_t b) {
        h = std::rotl(h, 29) * kTurn + foldedProduct(a ^ kFirstHalf, b ^ kSecondHalf);
    };
    std::size_t i = 0;
    std::uint64_t a = 0, b = 0;
    for (; i + 16 <= bytes.size(); i += 16) {
        std::memcpy(&a, bytes.data() + i, 8);
        std::memcpy(&b, bytes.data() + i + 8, 8);
        add(a, b);
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0 || bytes.empty()) {
        // The last few bytes, with zeros after them; the length tells them apart.
        a = 0;
        b = 0;
        std::memcpy(&a, bytes.data() + i, std::min<std::size_t>(rest, 8));
        if (rest > 8)
            std::memcpy(&b, bytes.data() + i + 8, rest - 8);
        add(a, b);
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// ASCII bytes by what normalising does with them.
enum AsciiClass : unsigned char { kPlain, kSpace, kHigh };
constexpr std::array<unsigned char, 256> kAsciiClass = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = c >= 0x80                                ? kHigh
                                             : (c == ' ' || (c >= 0x09 && c <= 0x0D)) ? kSpace
                                                                                      : kPlain;
    return table;
}();

// What is kept of a text in normal form: its hash, and a short one itself.
void keep(Normalized &n, std::string_view normal) {
    n.text = normal;
    if (normal.size() <= 3)
        for (std::size_t k = 0; k < normal.size(); ++k)
            n.shortText |= std::uint32_t{static_cast<unsigned char>(normal[k])} << (8 * k);
    n.hash = hashBytes(normal);
}

// Whether a text, blanks trimmed from its ends, is already in normal form:
// ASCII only, with no tab or other control blank and no two blanks in a row.
// Most phrases are; they are hashed as they stand.
bool alreadyNormal(std::string_view text) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i cr = _mm_set1_epi8(0x0D);
    bool blankBefore = false;
    // Sixteen bytes at a time, the last few padded with a letter.
    for (std::size_t i = 0; i < text.size(); i += 16) {
        __m128i v;
        if (text.size() - i >= 16) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i));
        } else {
            char tail[16];
            std::memset(tail, 'a', sizeof tail);
            std::memcpy(tail, text.data() + i, text.size() - i);
            v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(tail));
        }
        // Bytes above 0x7F, and the control blanks 0x09 to 0x0D.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(v, cr), tab), v);
        if (_mm_movemask_epi8(_mm_or_si128(v, control)) != 0)
            return false;
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
        if ((blanks & (blanks >> 1)) != 0 || (blankBefore && (blanks & 1) != 0))
            return false;
        blankBefore = (blanks & 0x8000) != 0;
    }
    return true;
#else
    bool blankBefore = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || (c >= 0x09 && c <= 0x0D) || (c == ' ' && blankBefore))
            return false;
        blankBefore = c == ' ';
    }
    return true;
#endif
}

// Puts a text in UTF-8 into NFC, unless it is in NFC. ICU loads its data
// once and keeps it; memory that runs out on the way is memory that runs out.
void toNfc(std::string &text, std::string &scratch) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *const nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && !nfc->isNormalizedUTF8(text, status) && U_SUCCESS(status)) {
        scratch.clear();
        icu::StringByteSink<std::string> sink(&scratch, static_cast<std::int32_t>(text.size()));
        nfc->normalizeUTF8(0, text, sink, nullptr, status);
        if (U_SUCCESS(status))
            text.swap(scratch);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
}

Normalized normalize(std::string_view text, bool utf8) {
    std::size_t first = 0, last = text.size();
    while (first < last && kAsciiClass[static_cast<unsigned char>(text[first])] == kSpace)
        ++first;
    while (last > first && kAsciiClass[static_cast<unsigned char>(text[last - 1])] == kSpace)
        --last;
    if (const std::string_view trimmed = text.substr(first, last - first); alreadyNormal(trimmed)) {
        // ASCII: in NFC already, and nothing in it is left out.
        Normalized n;
        n.empty = trimmed.empty();
        keep(n, trimmed);
        return n;
    }
    static thread_local std::string out, scratch;
    out.clear();
    Normalized n;
    bool pendingBlank = false;
    bool nfcMayChangeIt = false;
    const auto startVisible = [&] {
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
    };
    const auto classOf = [&](std::size_t k) {
        return kAsciiClass[static_cast<unsigned char>(text[k])];
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char kind = classOf(i);
        if (kind == kSpace) {
            pendingBlank = !out.empty();
            ++i;
        } else if (kind == kPlain) {
            // The common case: a run of ASCII characters other than blanks.
            std::size_t end = i + 1;
            while (end < text.size() && classOf(end) == kPlain)
                ++end;
            startVisible();
            out.append(text.data() + i, end - i);
            n.empty = false;
            i = end;
        } else {
            n.nonAscii = true;
            const std::size_t length = utf8 ? utf8SequenceLength(text.substr(i)) : 0;
            const char32_t c = length > 0
                                   ? utf8CodePoint(text.substr(i), length)
                                   : windows1252CodePoint(static_cast<unsigned char>(text[i]));
            n.invisible = n.invisible || isInvisible(c);
            const unsigned char charClass = classOfChar(c);
            const auto drawn = static_cast<Drawn>(charClass & ~kNfcMayChange);
            if (drawn == Drawn::Blank) {
                pendingBlank = !out.empty();
            } else if (drawn != Drawn::Ignored) {
                n.empty = n.empty && drawn != Drawn::Visible;
                nfcMayChangeIt = nfcMayChangeIt || (charClass & kNfcMayChange) != 0;
                startVisible();
                if (length > 0)
                    out.append(text.data() + i, length); // valid UTF-8 as it stands
                else
                    appendUtf8(out, c);
            }
            i += std::max<std::size_t>(length, 1);
        }
    }
    if (nfcMayChangeIt)
        toNfc(out, scratch);
    keep(n, out);
    return n;
}

// Which short texts have been seen of one kind: a list while there are few,
// then a bit for each.
class ShortTexts {
public:
    void set(std::uint32_t text) {
        if (bits_.empty() && few_.size() < kFew) {
            few_.push_back(text);
            return;
        }
        if (bits_.empty()) {
            bits_.assign(kWords, 0);
            for (const std::uint32_t t : few_)
                setBit(t);
            few_ = {};
        }
        setBit(text);
    }
    bool empty() const { return bits_.empty() && few_.empty(); }
    // The texts seen both here and in `other`, in order.
    std::vector<std::uint32_t> common(const ShortTexts &other) const {
        std::vector<std::uint32_t> both;
        if (!bits_.empty() && !other.bits_.empty()) {
            for (std::size_t i = 0; i < kWords; ++i)
                for (std::uint64_t w = bits_[i] & other.bits_[i]; w != 0; w &= w - 1)
                    both.push_back(static_cast<std::uint32_t>(i * 64 + std::countr_zero(w)));
            return both;
        }
        // One side is a short list: each of its texts is looked up in the other.
        const ShortTexts &few = bits_.empty() ? *this : other;
        const ShortTexts &rest = bits_.empty() ? other : *this;
        std::vector<std::uint32_t> restFew = rest.few_;
        std::sort(restFew.begin(), restFew.end());
        std::vector<std::uint32_t> texts = few.few_;
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        for (const std::uint32_t t : texts) {
            const bool seen = rest.bits_.empty()
                                  ? std::binary_search(restFew.begin(), restFew.end(), t)
                                  : ((rest.bits_[t >> 6] >> (t & 63)) & 1) != 0;
            if (seen)
                both.push_back(t);
        }
        return both;
    }
    void add(const ShortTexts &other) {
        if (other.bits_.empty()) {
            for (const std::uint32_t t : other.few_)
                set(t);
            return;
        }
        if (bits_.empty()) {
            bits_ = other.bits_;
            for (const std::uint32_t t : few_)
                setBit(t);
            few_ = {};
            return;
        }
        for (std::size_t i = 0; i < kWords; ++i)
            bits_[i] |= other.bits_[i];
    }
    static constexpr std::size_t kWords = std::size_t{1} << 18;

private:
    void setBit(std::uint32_t text) { bits_[text >> 6] |= std::uint64_t{1} << (text & 63); }
    static constexpr std::size_t kFew = 4096;
    std::vector<std::uint32_t> few_;
    std::vector<std::uint64_t> bits_;
};

// The key of a phrase line: the top 33 bits of its text's hash; in bits
// 1..30, where its line starts in the file, when that is kept; in the lowest
// bit its kind. Keys that share their hash bits are the phrases of one text,
// or of texts that are compared in full to tell them apart.
constexpr int kOffsetBits = 30; // a question file has at most 1 GiB
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
constexpr std::uint64_t kHashBits = ~std::uint64_t{0} << (kOffsetBits + 1);
static_assert(kMaxPhraseFileBytes <= kOffsetMask + 1);
std::uint64_t keyOf(std::uint64_t hash, char kind) {
    return (hash & kHashBits) | (kind == 'w' ? 1 : 0);
}

// A phrase text's key and where it stands: the file line in bits 32..62 and
// the ID in bits 0..31 of `place`; bit 63 marks a text of three bytes or less.
struct PlacedKey {
    std::uint64_t key;
    std::uint64_t place;
};
constexpr std::uint64_t kShortText = std::uint64_t{1} << 63;
// What each placed key costs at most, the sort's second array included.
constexpr std::uint64_t kBytesPerPlacedKey = 2 * sizeof(PlacedKey);
// A large file is read in this many parts, one for each of two threads. More
// parts (4 and 8 were tried) cost more in each part's own reading and sorting
// than they save in one thread waiting for the other.
constexpr std::uint64_t kParts = 2;

std::uint64_t keyOfItem(std::uint64_t key) {
    return key;
}
std::uint64_t keyOfItem(const PlacedKey &item) {
    return item.key;
}

// Sorts items by their keys. A radix sort on the top four bytes of the key,
// a byte at a time through a second array, then the few runs that share
// those bytes by std::sort: a sixth of std::sort's time on a million keys,
// which are hashes and so spread evenly.
template <class Item> void sortByKey(Item *items, Item *other, std::size_t n) {
    for (int shift = 32; shift < 64; shift += 8) {
        std::array<std::size_t, 257> next{};
        for (std::size_t i = 0; i < n; ++i)
            ++next[((keyOfItem(items[i]) >> shift) & 0xFF) + 1];
        for (std::size_t b = 1; b <= 256; ++b)
            next[b] += next[b - 1];
        for (std::size_t i = 0; i < n; ++i)
            other[next[(keyOfItem(items[i]) >> shift) & 0xFF]++] = items[i];
        std::swap(items, other);
    }
    // Four passes: the items are back where they began.
    const auto byKey = [](const Item &a, const Item &b) { return keyOfItem(a) < keyOfItem(b); };
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && (keyOfItem(items[j]) >> 32) == (keyOfItem(items[i]) >> 32))
            ++j;
        if (j - i > 1)
            std::sort(items + i, items + j, byKey);
        i = j;
    }
}

// --- The first reading ------------------------------------------------------

// A phrase that is empty, or that holds nothing drawn (only white space and
// characters that draw nothing), leaves its slot empty.
void addEmptyPhrase(Findings &findings, const FileLineEvent &e, bool showsNothing) {
    findings.add(
        FindingKind::EmptyPhrase, e.fileLine,
        [&] {
            return showsNothing ? "the phrase text shows nothing: it holds only white space or "
                                  "invisible characters"
                                : "the phrase text is empty";
        },
        e.id);
}

// Collects what the report says of a file while it is read, without keeping
// the file: counts, the kinds that decide the verdict, the findings, and a
// key of each phrase for finding texts marked both ways.
class Inspector : public LineObserver {
public:
    // `fromByte` is where in the file the part read begins (a line start);
    // `hashMask` is the bits of a text's hash its key keeps.
    Inspector(std::uint64_t fileBytes, std::uint64_t hashMask, std::uint64_t fromByte = 0)
        : fileBytes_(fileBytes), hashMask_(hashMask), fromByte_(fromByte) {
        placed.reserve(static_cast<std::size_t>(fileBytes / 2 / kBytesPerPlacedKey + 1));
    }

    void line(const FileLineEvent &e) override {
        lastFileLine = e.fileLine;
        if (e.cutBytes > 0)
            findings.add(
                FindingKind::CutLine, e.fileLine,
                [&] {
                    return "the line is longer than " + std::to_string(kMaxLineBytes) +
                           " bytes; only its first " + std::to_string(kMaxLineBytes) +
                           " are read (" + std::to_string(e.cutBytes) + " bytes ignored)";
                },
                e.id);
        if (e.lineClass != FileLineEvent::Class::Phrase) {
            ++dropped;
            return;
        }
        ++phraseLines;
        const auto first = static_cast<unsigned char>(e.text.front());
        if (firstKinds.size() < static_cast<std::size_t>(kValidationLines))
            firstKinds += static_cast<char>(first);
        if (first == 'r' || first == 'w')
            phraseLine(e);
        else
            findings.add(
                FindingKind::NoKind, e.fileLine,
                [&] { return "line of no kind: " + noKindReason(e) + "; it is never shown"; },
                e.id);
    }

    void textEndedByNul(std::uint64_t fileLine) override {
        textEnded = true;
        findings.add(FindingKind::TextEnd, fileLine,
                     [] { return "a NUL byte ends the text here; nothing after it is read"; });
    }

    Findings findings;
    std::uint64_t lastFileLine = 0;
    bool textEnded = false; // a NUL byte ended the text
    // The key and place of every phrase text, while they take little beside
    // the file; else the keys of the long texts only, and the short texts as
    // bits.
    PodArray<PlacedKey> placed;
    std::vector<PodArray<PlacedKey>> laterRuns; // later parts', each sorted on its own
    std::vector<std::uint64_t> keys;
    bool placesKept = true;
    bool placedSorted = false;
    std::string firstKinds;
    std::uint64_t dropped = 0;
    std::int32_t phraseLines = 0;
    // Whether a phrase with bytes above ASCII was compared as UTF-8: when the
    // file turns out to be Windows-1252, its keys are made again.
    bool nonAscii = false;

private:
    std::string noKindReason(const FileLineEvent &e) const {
        const auto first = static_cast<unsigned char>(e.text.front());
        if (fromByte_ == 0 && e.fileLine == 1 && e.text.substr(0, 3) == "\xEF\xBB\xBF")
            return "the file begins with a byte-order mark, which is read as text; save the "
                   "file without it";
        if (first == 'R' || first == 'W')
            return std::string("it begins with a capital '") + static_cast<char>(first) +
                   "'; kind letters are lower-case 'r' and 'w'";
        if (first == ' ')
            return "a blank stands before the kind letter";
        if (first == '\t')
            return "a tab stands before the kind letter";
        if (first < ' ')
            return "a control character (" + byteName(first) + ") stands before the kind letter";
        return "it begins with " + byteName(first) + ", which is neither 'r' nor 'w'";
    }

    void phraseLine(const FileLineEvent &e) {
        const PhraseParts parts = splitPhraseLine(e.text);
        if (parts.kind == 'w' && parts.explanation.empty())
            findings.add(
                FindingKind::Unexplained, e.fileLine,
                [&] {
                    return "a wrong phrase without explanation; the learner sees only the "
                           "default text";
                },
                e.id);
        if (parts.phrase.empty()) {
            addEmptyPhrase(findings, e, false);
            return;
        }
        // Compared as UTF-8 where its bytes are; the file's verdict comes later.
        const Normalized n = normalize(parts.phrase, true);
        nonAscii = nonAscii || n.nonAscii;
        if (n.invisible)
            findings.add(
                FindingKind::Invisible, e.fileLine,
                [&] {
                    return "the phrase holds an invisible character (zero-width or a control of "
                           "text direction), which can hide a fault or fake one";
                },
                e.id);
        if (n.empty)
            addEmptyPhrase(findings, e, true);
        record(n, parts.kind, e.fileLine, e.id, fromByte_ + e.offset);
        widthFindings(parts.phrase, TextEncoding::Utf8, e);
    }

public:
    // Whether the window draws the phrase smaller or cuts it, the text
    // decoded as `encoding`.
    void widthFindings(std::string_view phrase, TextEncoding encoding, const FileLineEvent &e) {
        switch (slotFit(phrase, encoding)) {
        case SlotFit::Whole:
            break;
        case SlotFit::Smaller:
            findings.add(
                FindingKind::DrawnSmaller, e.fileLine,
                [] {
                    return "the phrase does not fit its slot in the normal type; the window draws "
                           "it smaller";
                },
                e.id);
            break;
        case SlotFit::Cut:
            findings.add(
                FindingKind::DrawnCut, e.fileLine,
                [] {
                    return "the phrase is too long for its slot even in the smallest type; the "
                           "window cuts it and shows the whole phrase only as a tooltip";
                },
                e.id);
            break;
        }
    }

    // A text is kept as a bit when it is short, else as a key: a short line
    // costs the report no memory of its own.
    void record(const Normalized &n, char kind, std::uint64_t fileLine, std::int32_t id,
                std::uint64_t offset) {
        if (n.empty)
            return;
        const bool isShort = n.shortText != 0;
        if (isShort)
            (kind == 'w' ? shortWrong : shortRight).set(n.shortText);
        if (placesKept) {
            if ((placed.size() + 1) * kBytesPerPlacedKey <= fileBytes_ / 2) {
                placed.push_back(
                    {keyOf(n.hash & hashMask_, kind) | (offset & kOffsetMask) << 1,
                     (isShort ? kShortText : 0) | fileLine << 32 | static_cast<std::uint32_t>(id)});
                return;
            }
            dropPlaces();
        }
        if (!isShort)
            keys.push_back(keyOf(n.hash & hashMask_, kind));
    }
    // The placed keys, the own and the later parts'.
    static std::vector<PodArray<PlacedKey> *> runsOf(Inspector &inspector) {
        std::vector<PodArray<PlacedKey> *> runs{&inspector.placed};
        for (PodArray<PlacedKey> &run : inspector.laterRuns)
            runs.push_back(&run);
        return runs;
    }
    // Sorts the placed keys by key; the thread that read them does it.
    void sortPlaced() {
        if (!placesKept || placedSorted)
            return;
        ByteBuffer other;
        other.reserve(placed.size() * sizeof(PlacedKey));
        sortByKey(placed.data(), reinterpret_cast<PlacedKey *>(other.data()), placed.size());
        placedSorted = true;
    }
    // Takes in what was found in a later part of the file, read on its own
    // from where a line starts: its lines and IDs follow this part's.
    void append(Inspector &later) {
        const std::uint64_t lineOffset = lastFileLine;
        const std::int32_t idOffset = phraseLines;
        findings.append(later.findings, lineOffset, idOffset);
        firstKinds += later.firstKinds.substr(
            0, static_cast<std::size_t>(kValidationLines) -
                   std::min(firstKinds.size(), static_cast<std::size_t>(kValidationLines)));
        dropped += later.dropped;
        phraseLines += later.phraseLines;
        nonAscii = nonAscii || later.nonAscii;
        lastFileLine += later.lastFileLine;
        textEnded = later.textEnded;
        fileBytes_ += later.fileBytes_;
        shortRight.add(later.shortRight);
        shortWrong.add(later.shortWrong);
        if (placesKept && later.placesKept) {
            for (PodArray<PlacedKey> *run : runsOf(later)) {
                PlacedKey *items = run->data();
                for (std::size_t i = 0; i < run->size(); ++i) {
                    const std::uint64_t line = ((items[i].place & ~kShortText) >> 32) + lineOffset;
                    const auto id = static_cast<std::uint32_t>(items[i].place) +
                                    static_cast<std::uint32_t>(idOffset);
                    items[i].place = (items[i].place & kShortText) | line << 32 | id;
                }
            }
            if (placedSorted && later.placedSorted && later.laterRuns.empty()) {
                // Each part stays sorted on its own; they are walked together.
                laterRuns.push_back(std::move(later.placed));
            } else {
                // Put after, to be sorted as one.
                std::vector<PodArray<PlacedKey> *> runs = runsOf(*this);
                runs.erase(runs.begin());
                for (PodArray<PlacedKey> *run : runsOf(later))
                    runs.push_back(run);
                for (PodArray<PlacedKey> *run : runs) {
                    const std::size_t k = run->size();
                    std::memcpy(placed.room(k), run->data(), k * sizeof(PlacedKey));
                    placed.added(k);
                }
                laterRuns.clear();
                placedSorted = false;
            }
        } else {
            if (placesKept)
                dropPlaces();
            if (later.placesKept)
                later.dropPlaces();
            keys.insert(keys.end(), later.keys.begin(), later.keys.end());
        }
        later.clear();
    }
    std::uint64_t hashMask() const { return hashMask_; }
    void clear() {
        placedSorted = false;
        placed = {};
        laterRuns.clear();
        keys = {};
        shortRight = {};
        shortWrong = {};
    }
    ShortTexts shortRight, shortWrong;

private:
    // Too many phrases for their places: the keys of the long texts are
    // kept, and a second reading finds the places.
    void dropPlaces() {
        placesKept = false;
        // A phrase text of four bytes or more takes a line of six bytes or
        // more; room that is never written costs nothing.
        keys.reserve(static_cast<std::size_t>(fileBytes_ / 6 + 2));
        for (const PodArray<PlacedKey> *run : runsOf(*this))
            for (std::size_t i = 0; i < run->size(); ++i)
                if (!((*run)[i].place & kShortText))
                    keys.push_back((*run)[i].key & (kHashBits | 1));
        placed = {};
        laterRuns.clear();
    }

    std::uint64_t fileBytes_;
    std::uint64_t hashMask_;
    std::uint64_t fromByte_;
};

// Makes the keys again, comparing as Windows-1252, and finds again which
// phrases show nothing and how wide they are, as the window shows them.
class Rekeyer : public LineObserver {
public:
    explicit Rekeyer(Inspector &inspector) : inspector_(inspector) {
        inspector_.clear();
        inspector_.findings.drop(FindingKind::EmptyPhrase);
    }
    void line(const FileLineEvent &e) override {
        if (e.lineClass != FileLineEvent::Class::Phrase)
            return;
        const PhraseParts parts = splitPhraseLine(e.text);
        if (parts.kind != 'r' && parts.kind != 'w')
            return;
        if (parts.phrase.empty()) {
            addEmptyPhrase(inspector_.findings, e, false);
            return;
        }
        const Normalized n = normalize(parts.phrase, false);
        if (n.empty)
            addEmptyPhrase(inspector_.findings, e, true);
        inspector_.record(n, parts.kind, e.fileLine, e.id, e.offset);
        inspector_.widthFindings(parts.phrase, TextEncoding::Windows1252, e);
    }

private:
    Inspector &inspector_;
};

// Sorts the keys; the radix sort's second array is used when it is small
// beside the file, so that the report never needs much more memory than the
// file's size, whatever its lines.
void sortKeys(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes) {
    if (keys.size() >= 4096 && keys.size() * sizeof(std::uint64_t) <= fileBytes / 2) {
        try {
            ByteBuffer other;
            other.reserve(keys.size() * sizeof(std::uint64_t));
            sortByKey(keys.data(), reinterpret_cast<std::uint64_t *>(other.data()), keys.size());
            return;
        } catch (const std::bad_alloc &) {
        }
    }
    std::sort(keys.begin(), keys.end());
}

// The texts marked both ways: sorts the keys and keeps, at the front, the
// hash of each text that has keys of both kinds. Returns how many.
std::size_t textsOfBothKinds(std::vector<std::uint64_t> &keys, std::uint64_t fileBytes) {
    sortKeys(keys, fileBytes);
    std::size_t both = 0;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        bool right = false, wrong = false;
        for (; j < keys.size() && (keys[j] & kHashBits) == (keys[i] & kHashBits); ++j)
            (keys[j] & 1 ? wrong : right) = true;
        if (right && wrong)
            keys[both++] = keys[i] & kHashBits;
        i = j;
    }
    return both;
}

// Where a phrase stands: its file line in bits 32..62, its ID in bits 0..31.
std::uint64_t placeOf(std::uint64_t fileLine, std::int32_t id) {
    return fileLine << 32 | static_cast<std::uint32_t>(id);
}

// The texts whose keys match, compared in full: for each group of phrases
// that share a key and are marked both ways, the different texts among them,
// each with where it is first marked 'r' and first marked 'w'. Only these
// texts are kept, one copy of each in normal form and one as it was first
// written, so the memory this takes is that of the findings.
class SameTexts {
public:
    explicit SameTexts(std::size_t groups) : head_(groups, kNone) {}

    // A phrase of a group, if its text is written as one seen before is:
    // then it is that text, whose normal form need not be made.
    bool seenAsWritten(std::size_t group, std::string_view written, char kind,
                       std::uint64_t place) {
        for (std::uint32_t k = head_[group]; k != kNone; k = texts_[k].next)
            if (equal(texts_[k].written, written)) {
                mark(texts_[k], kind, place);
                return true;
            }
        return false;
    }

    // A phrase of a group, with its text as written and in normal form.
    void seen(std::size_t group, std::string_view written, std::string_view normal, char kind,
              std::uint64_t place) {
        std::uint32_t last = kNone;
        for (std::uint32_t k = head_[group]; k != kNone; k = texts_[k].next) {
            if (equal(texts_[k].normal, normal)) {
                mark(texts_[k], kind, place);
                return;
            }
            last = k;
        }
        // A text not seen before in this group.
        Text t;
        t.first[kind == 'w'] = place;
        t.normal = keep(normal);
        t.written = written == normal ? t.normal : keep(written);
        texts_.push_back(t);
        const auto added = static_cast<std::uint32_t>(texts_.size() - 1);
        (last == kNone ? head_[group] : texts_[last].next) = added;
    }

    // Takes in what another reading of other phrases of the same groups saw.
    void add(const SameTexts &other) {
        for (std::size_t group = 0; group < head_.size(); ++group)
            for (std::uint32_t k = other.head_[group]; k != kNone; k = other.texts_[k].next) {
                const Text &t = other.texts_[k];
                for (int kind = 0; kind < 2; ++kind)
                    if (t.first[kind] != kNever)
                        seen(group, other.view(t.written), other.view(t.normal),
                             kind != 0 ? 'w' : 'r', t.first[kind]);
            }
    }

    // The texts marked both ways: each where it is first marked the second
    // way, naming where it was first marked, in file order and at most as
    // many as are listed. `both` tells how many in all.
    std::vector<Finding> findings(std::uint64_t &both) const {
        struct Hit {
            std::uint64_t place;      // where the text is first marked the second way
            std::uint64_t firstPlace; // where it is first marked at all
            char kind;                // the second way
        };
        std::vector<Hit> hits;
        for (const Text &t : texts_) {
            if (t.first[0] == kNever || t.first[1] == kNever)
                continue;
            const bool rightFirst = t.first[0] < t.first[1];
            hits.push_back({std::max(t.first[0], t.first[1]), std::min(t.first[0], t.first[1]),
                            rightFirst ? 'w' : 'r'});
        }
        both = hits.size();
        const std::size_t listed = std::min<std::size_t>(hits.size(), kListedPerKind);
        std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(listed),
                          hits.end(), [](const Hit &a, const Hit &b) { return a.place < b.place; });
        std::vector<Finding> found;
        for (std::size_t k = 0; k < listed; ++k) {
            const Hit &h = hits[k];
            const char theirs = h.kind == 'r' ? 'w' : 'r';
            found.push_back(
                {h.place >> 32, std::string("the same phrase text is marked '") + h.kind +
                                    "' here and '" + theirs + "' on line " +
                                    std::to_string(h.firstPlace >> 32) +
                                    idNote(static_cast<std::int32_t>(h.firstPlace & 0xFFFFFFFF))});
        }
        return found;
    }

private:
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    struct Bytes {
        std::uint64_t offset = 0; // in bytes_
        std::uint64_t size = 0;
    };
    struct Text {
        std::uint64_t first[2] = {kNever, kNever}; // places, by kind: r, w
        Bytes normal;
        Bytes written;
        std::uint32_t next = kNone; // the group's next text
    };
    static void mark(Text &t, char kind, std::uint64_t place) {
        std::uint64_t &first = t.first[kind == 'w'];
        first = std::min(first, place);
    }
    std::string_view view(Bytes b) const {
        return {bytes_.data() + b.offset, static_cast<std::size_t>(b.size)};
    }
    bool equal(Bytes b, std::string_view text) const {
        return b.size == text.size() &&
               std::memcmp(bytes_.data() + b.offset, text.data(), text.size()) == 0;
    }
    Bytes keep(std::string_view text) {
        const Bytes b{bytes_.size(), text.size()};
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return b;
    }
    std::vector<std::uint32_t> head_; // each group's first text
    std::vector<Text> texts_;
    std::vector<char> bytes_;
};

// A phrase whose text is to be read again: one of a group that shares a key
// and is marked both ways.
struct WantedLine {
    std::uint64_t offset; // where its line starts
    std::uint64_t place;
    std::uint32_t group;
    char kind;
};

// The phrases to read again, from the keys and places of every phrase: those
// of each key that is marked both ways, numbered as groups, in file order.
// The keys of each part stand sorted; the parts are walked together.
std::vector<WantedLine> linesOfBothKinds(const std::vector<PodArray<PlacedKey> *> &runs,
                                         std::size_t &groups) {
    groups = 0;
    std::vector<WantedLine> wanted;
    struct Cursor {
        const PlacedKey *at;
        const PlacedKey *end;
        const PlacedKey *groupStart;
    };
    std::vector<Cursor> cursors;
    for (const PodArray<PlacedKey> *run : runs)
        if (run->size() > 0)
            cursors.push_back({run->data(), run->data() + run->size(), nullptr});
    constexpr std::uint64_t kNone = ~std::uint64_t{0}; // no key has all bits
    for (;;) {
        // The next key's hash, and every phrase of it in every part.
        std::uint64_t hash = kNone;
        for (const Cursor &c : cursors)
            if (c.at != c.end)
                hash = std::min(hash, c.at->key & kHashBits);
        if (hash == kNone)
            break;
        bool kinds[2] = {false, false}; // r, w
        for (Cursor &c : cursors) {
            c.groupStart = c.at;
            for (; c.at != c.end && (c.at->key & kHashBits) == hash; ++c.at)
                kinds[c.at->key & 1] = true;
        }
        if (!kinds[0] || !kinds[1])
            continue;
        for (const Cursor &c : cursors)
            for (const PlacedKey *p = c.groupStart; p != c.at; ++p)
                wanted.push_back({(p->key >> 1) & kOffsetMask, p->place & ~kShortText,
                                  static_cast<std::uint32_t>(groups),
                                  (p->key & 1) != 0 ? 'w' : 'r'});
        ++groups;
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const WantedLine &a, const WantedLine &b) { return a.offset < b.offset; });
    return wanted;
}

// The short texts marked both ways, in order.
std::vector<std::uint32_t> shortTextsOfBothKinds(const ShortTexts &right, const ShortTexts &wrong) {
    if (right.empty() || wrong.empty())
        return {};
    return right.common(wrong);
}

// The second reading, for a file whose places were not kept: finds the
// phrases of each text marked both ways and compares their texts. The hashes
// of long texts (keys whose kinds differ) stand in longTexts[0, count),
// sorted; short texts are themselves.
class BothKindsFinder : public LineObserver {
public:
    BothKindsFinder(const std::vector<std::uint64_t> &longTexts, std::size_t count,
                    const std::vector<std::uint32_t> &shortTexts, bool utf8, std::uint64_t hashMask)
        : same(count + shortTexts.size()), long_(longTexts), count_(count), short_(shortTexts),
          utf8_(utf8), hashMask_(hashMask) {}

    void line(const FileLineEvent &e) override {
        if (e.lineClass != FileLineEvent::Class::Phrase)
            return;
        const PhraseParts parts = splitPhraseLine(e.text);
        if ((parts.kind != 'r' && parts.kind != 'w') || parts.phrase.empty())
            return;
        const Normalized n = normalize(parts.phrase, utf8_);
        if (n.empty)
            return;
        if (n.shortText != 0) {
            const auto at = std::lower_bound(short_.begin(), short_.end(), n.shortText);
            if (at != short_.end() && *at == n.shortText)
                same.seen(count_ + static_cast<std::size_t>(at - short_.begin()), parts.phrase,
                          n.text, parts.kind, placeOf(e.fileLine, e.id));
            return;
        }
        const std::uint64_t hash = n.hash & hashMask_ & kHashBits;
        const auto begin = long_.begin();
        const auto end = begin + static_cast<std::ptrdiff_t>(count_);
        const auto at = std::lower_bound(begin, end, hash);
        if (at != end && *at == hash)
            same.seen(static_cast<std::size_t>(at - begin), parts.phrase, n.text, parts.kind,
                      placeOf(e.fileLine, e.id));
    }

    SameTexts same;

private:
    const std::vector<std::uint64_t> &long_;
    std::size_t count_;
    const std::vector<std::uint32_t> &short_;
    bool utf8_;
    std::uint64_t hashMask_;
};

// File line (one-based) on which the byte at `offset` stands.
std::uint64_t fileLineAt(const std::string &path, std::uint64_t offset) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t line = 1;
    char previous = '\0';
    char c;
    for (std::uint64_t i = 0; i < offset && in.get(c); ++i) {
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++line;
        previous = c;
    }
    return line;
}

// Offset of the first byte that is not valid UTF-8 in the text of the file
// (up to its first NUL byte).
std::uint64_t firstInvalidUtf8Offset(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    Utf8Validator v;
    char buffer[1 << 16];
    while (v.stillValid() && in) {
        in.read(buffer, sizeof buffer);
        std::string_view piece(buffer, static_cast<std::size_t>(in.gcount()));
        const std::size_t nul = piece.find('\0');
        v.feed(piece.substr(0, nul));
        if (nul != std::string_view::npos)
            break;
    }
    return v.firstInvalidOffset();
}

// Whether a read went through; if not, says why on `err`.
bool readWent(const std::string &path, const PhraseFileRead &read, std::ostream &err) {
    if (read.status == PhraseFileRead::Status::Loaded ||
        read.status == PhraseFileRead::Status::Stopped)
        return true;
    if (read.status == PhraseFileRead::Status::Failed) {
        err << "kest4-check: " << read.error << '\n';
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        err << "kest4-check: " << path << ": not a regular file; a question file must be one\n";
    else
        err << "kest4-check: " << path << ": no such file\n";
    return false;
}

bool readOrReport(const std::string &path, PhraseFileRead &read, std::ostream &err,
                  LineObserver *observer = nullptr, Keep keep = Keep::Lines,
                  ReadProgress *progress = nullptr) {
    read = readPhraseFile(path, observer, progress, keep);
    return readWent(path, read, err);
}

// Where the first line at or after `offset` starts: just past the first LF
// from there on, or 0 when there is none.
std::uint64_t lineStartFrom(const std::string &path, std::uint64_t offset) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    char buffer[1 << 16];
    std::uint64_t at = offset;
    std::uint64_t found = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (const void *lf = std::memchr(buffer, '\n', static_cast<std::size_t>(got))) {
            found = at + static_cast<std::uint64_t>(static_cast<const char *>(lf) - buffer) + 1;
            break;
        }
        at += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return found;
}

// Runs `work` for each of `pieces` pieces, on this thread and, when one can
// be started, on a second, each taking the next piece left. What one throws
// (most often: not enough memory) stops both and is thrown again here, once
// both are done.
template <class Work> void onTwoThreads(std::size_t pieces, Work &&work) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        try {
            for (std::size_t k; (k = next++) < pieces;)
                work(k);
        } catch (...) {
            next = pieces;
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::thread helper;
    try {
        helper = std::thread(run);
    } catch (const std::exception &) {
        // No second thread: this one does every piece.
    }
    run();
    if (helper.joinable())
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The report's reading of the file, into `inspector`. A large file is read
// in parts that begin where lines begin, by two threads that each take the
// next part left, sorting its keys as they go; the parts are then joined in
// order. What the reading shows is the same however the file is parted.
bool inspect(const std::string &path, std::uint64_t fileBytes, const CheckerOptions &options,
             Inspector &inspector, PhraseFileRead &read, std::ostream &err) {
    std::vector<std::uint64_t> starts{0};
    if (fileBytes >= options.partsFrom) {
        const std::uint64_t partBytes =
            options.partBytes > 0 ? options.partBytes : fileBytes / kParts + 1;
        for (;;) {
            const std::uint64_t next = lineStartFrom(path, starts.back() + partBytes);
            if (next == 0 || next >= fileBytes)
                break;
            starts.push_back(next);
        }
    }
    if (starts.size() == 1) {
        read = readPhraseFile(path, &inspector, nullptr, Keep::Nothing);
        return readWent(path, read, err);
    }
    const std::size_t parts = starts.size();
    const std::uint64_t hashMask = inspector.hashMask();
    std::vector<Inspector> inspectors;
    inspectors.reserve(parts);
    for (std::size_t k = 0; k < parts; ++k) {
        const std::uint64_t to = k + 1 < parts ? starts[k + 1] : fileBytes;
        inspectors.emplace_back(to - starts[k], hashMask, starts[k]);
    }
    std::vector<PhraseFileRead> reads(parts);
    onTwoThreads(parts, [&](std::size_t k) {
        const std::uint64_t to = k + 1 < parts ? starts[k + 1] : ~std::uint64_t{0};
        reads[k] = readPhraseFile(path, &inspectors[k], nullptr, Keep::Nothing, {starts[k], to});
        inspectors[k].sortPlaced();
    });

    if (!readWent(path, reads[0], err))
        return false;
    inspector = std::move(inspectors[0]);
    read = std::move(reads[0]);
    for (std::size_t k = 1; k < parts; ++k) {
        // Past a NUL byte nothing is read.
        if (inspector.textEnded)
            break;
        if (!readWent(path, reads[k], err))
            return false;
        inspector.append(inspectors[k]);
        read.list = joinedCounts(read.list, reads[k].list);
    }
    return true;
}

// Reads from `at` until `size` bytes are read or the file ends; returns how
// many were, or -1 with errno.
ssize_t readAt(int fd, char *buffer, std::size_t size, std::uint64_t at) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Reads the wanted lines [wanted, wantedEnd) of a file, in file order, each
// from where it starts, and hands each one's text to `take`: its first
// kMaxLineBytes bytes, to its line break (or a NUL byte, which ends the
// text). Lines near one another are read together, up to 64 KiB at a time
// (copying a gap of a few KiB costs about what a read of its own does); a
// line far from the others, with a read of a few hundred bytes, unless it is
// longer. Returns the error of a read that failed, else 0.
template <class Take>
int readWantedLines(const std::string &path, const WantedLine *wanted, const WantedLine *wantedEnd,
                    Take &&take) {
    if (wanted == wantedEnd)
        return 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno;
    constexpr std::size_t kTogether = 1 << 16;
    constexpr std::size_t kGap = 1 << 13;
    constexpr std::size_t kShortLine = 512;
    const std::unique_ptr<char[]> buffer(new char[kTogether + kShortLine]);
    const std::unique_ptr<char[]> longLine(new char[kMaxLineBytes]);
    int error = 0;
    while (wanted != wantedEnd && error == 0) {
        const WantedLine *last = wanted;
        while (last + 1 != wantedEnd && last[1].offset - wanted->offset <= kTogether &&
               last[1].offset - last->offset <= kGap)
            ++last;
        const std::size_t size = last->offset - wanted->offset + kShortLine;
        const ssize_t got = readAt(fd, buffer.get(), size, wanted->offset);
        if (got < 0) {
            error = errno;
            break;
        }
        const char *const end = buffer.get() + got;
        for (const WantedLine *w = wanted; w <= last; ++w) {
            const std::uint64_t at = std::min<std::uint64_t>(w->offset - wanted->offset,
                                                             static_cast<std::uint64_t>(got));
            const char *p = buffer.get() + at;
            const char *q = findLineEnd(p, end);
            if (q == end && static_cast<std::size_t>(got) == size &&
                static_cast<std::size_t>(q - p) < kMaxLineBytes) {
                // The line goes on past this read: it is read on its own.
                const ssize_t whole = readAt(fd, longLine.get(), kMaxLineBytes, w->offset);
                if (whole < 0) {
                    error = errno;
                    break;
                }
                p = longLine.get();
                q = findLineEnd(p, p + whole);
            }
            take(*w, std::string_view(
                         p, std::min<std::size_t>(static_cast<std::size_t>(q - p), kMaxLineBytes)));
        }
        wanted = last + 1;
    }
    ::close(fd);
    return error;
}

// The reading that compares texts, for a file whose places were kept: reads
// again the phrases of each key marked both ways, half of them on each of two
// threads, and compares their texts.
bool readTextsAgain(const std::string &path, const std::vector<WantedLine> &wanted, bool utf8,
                    SameTexts &same, std::ostream &err) {
    const std::size_t halves = wanted.size() > 1 ? 2 : 1;
    std::vector<SameTexts> seen(halves, same);
    int errors[2] = {0, 0};
    onTwoThreads(halves, [&](std::size_t k) {
        const WantedLine *const begin = wanted.data() + wanted.size() * k / halves;
        const WantedLine *const end = wanted.data() + wanted.size() * (k + 1) / halves;
        errors[k] =
            readWantedLines(path, begin, end, [&](const WantedLine &w, std::string_view line) {
                const PhraseParts phrase = splitPhraseLine(line);
                // A file changed since it was first read may hold something else here.
                if (phrase.kind != w.kind ||
                    seen[k].seenAsWritten(w.group, phrase.phrase, w.kind, w.place))
                    return;
                const Normalized n = normalize(phrase.phrase, utf8);
                seen[k].seen(w.group, phrase.phrase, n.text, w.kind, w.place);
            });
    });
    same = std::move(seen[0]);
    if (halves > 1)
        same.add(seen[1]);
    if (const int error = errors[0] != 0 ? errors[0] : errors[1]; error != 0) {
        err << "kest4-check: "
            << cannotReadMessage(displayName(path), std::string(std::strerror(error)) + ".")
            << '\n';
        return false;
    }
    return true;
}

std::string modeLine(const QuizMode &mode, const PhraseList &list) {
    std::string text = std::string(mode.name) + ": ";
    if (canFormProblem(list, mode.target, mode.other))
        return text + "can form problems";
    return text + "cannot form problems; " +
           cannotPlayMessage(mode, list.countOfKind(mode.target), list.countOfKind(mode.other),
                             true);
}

std::string_view encodingName(TextEncoding e) {
    switch (e) {
    case TextEncoding::Ascii:
        return "ASCII";
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    }
    return "";
}

int summary(const std::string &path, Inspector &inspector, const PhraseList &counts,
            std::ostream &out);

int report(const std::string &path, std::ostream &out, std::ostream &err,
           const CheckerOptions &options) {
    struct stat st {};
    const std::uint64_t fileBytes =
        ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const std::uint64_t hashMask =
        options.keyBits >= 33 ? kHashBits : kHashBits & ~(~std::uint64_t{0} >> options.keyBits);
    Inspector inspector(fileBytes, hashMask);
    PhraseFileRead read;
    if (!inspect(path, fileBytes, options, inspector, read, err))
        return kCheckCannotRead;
    const PhraseList &counts = read.list;
    Findings &findings = inspector.findings;
    const bool utf8 = counts.encoding() != TextEncoding::Windows1252;

    if (!utf8) {
        findings.add(FindingKind::Encoding, fileLineAt(path, firstInvalidUtf8Offset(path)), [] {
            return "the file is neither valid UTF-8 nor plain ASCII; it is shown as Windows-1252";
        });
        // No character of Windows-1252 is invisible in that way; and texts
        // first compared and measured as UTF-8 are compared and measured
        // again as the window shows them.
        findings.drop(FindingKind::Invisible);
        if (inspector.nonAscii) {
            findings.drop(FindingKind::DrawnSmaller);
            findings.drop(FindingKind::DrawnCut);
            Rekeyer rekeyer(inspector);
            PhraseFileRead again;
            if (!readOrReport(path, again, err, &rekeyer, Keep::Nothing))
                return kCheckCannotRead;
        }
    }
    // Texts whose keys match are compared in full before they are called the
    // same: the phrases of each key marked both ways are read again.
    std::uint64_t both = 0;
    std::vector<Finding> found;
    if (inspector.placesKept) {
        // Every phrase's place is known: only the lines of those keys are read.
        inspector.sortPlaced();
        std::size_t groups = 0;
        const std::vector<WantedLine> wanted =
            linesOfBothKinds(Inspector::runsOf(inspector), groups);
        inspector.clear();
        SameTexts same(groups);
        if (!wanted.empty() && !readTextsAgain(path, wanted, utf8, same, err))
            return kCheckCannotRead;
        found = same.findings(both);
    } else {
        const std::size_t bothLong = textsOfBothKinds(inspector.keys, fileBytes);
        const std::vector<std::uint32_t> bothShort =
            shortTextsOfBothKinds(inspector.shortRight, inspector.shortWrong);
        inspector.shortRight = {};
        inspector.shortWrong = {};
        inspector.keys.resize(bothLong);
        inspector.keys.shrink_to_fit();
        if (bothLong + bothShort.size() > 0) {
            BothKindsFinder finder(inspector.keys, bothLong, bothShort, utf8, hashMask);
            PhraseFileRead again;
            if (!readOrReport(path, again, err, &finder, Keep::Nothing))
                return kCheckCannotRead;
            found = finder.same.findings(both);
        }
    }
    for (Finding &f : found)
        findings.add(FindingKind::SameText, f.fileLine, [&] { return std::move(f.text); });
    findings.setTotal(FindingKind::SameText, both);
    inspector.clear();
    return summary(path, inspector, counts, out);
}

// The report's lines once every finding is known.
int summary(const std::string &path, Inspector &inspector, const PhraseList &counts,
            std::ostream &out) {
    Findings &findings = inspector.findings;
    const std::int32_t right = counts.rightCount();
    const std::int32_t wrong = counts.wrongCount();
    out << path << ": " << inspector.phraseLines << " phrase lines: " << right << " right, "
        << wrong << " wrong, " << (inspector.phraseLines - right - wrong) << " of no kind; "
        << inspector.dropped << " blank and comment lines dropped; text "
        << encodingName(counts.encoding()) << '\n';

    const bool valid = validFirstKinds(inspector.firstKinds);
    if (valid)
        out << "verdict: accepted\n";
    else
        out << "verdict: refused: " << kBadDataMessage << '\n';
    const bool rightPlayable = canFormProblem(counts, kClickRight.target, kClickRight.other);
    const bool wrongPlayable = canFormProblem(counts, kClickWrong.target, kClickWrong.other);
    out << modeLine(kClickRight, counts) << '\n' << modeLine(kClickWrong, counts) << '\n';

    for (const Finding &f : findings.listed()) {
        if (!out)
            return kCheckCannotRead;
        out << path << ':' << f.fileLine << ": warning: " << f.text
            << (f.id >= 0 ? idNote(f.id) : std::string()) << '\n';
    }
    for (std::size_t kind = 0; kind < kFindingKinds; ++kind)
        if (const std::uint64_t more = findings.unlisted(kind))
            out << path << ": note: " << more << " more " << kFindingNames[kind]
                << " are not listed\n";

    return valid && rightPlayable && wrongPlayable ? kCheckAccepted : kCheckRefused;
}

int list(const std::string &path, std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readOrReport(path, read, err))
        return kCheckCannotRead;
    std::string row;
    for (std::int32_t id = 0; id < read.list.count(); ++id) {
        const std::string_view line = read.list.line(id);
        const PhraseParts parts = splitPhraseLine(line);
        const bool kinded = parts.kind == 'r' || parts.kind == 'w';
        row = std::to_string(id);
        row += '\t';
        row += kinded ? parts.kind : '-';
        row += '\t';
        row += escapeForList(kinded ? parts.phrase : line, read.list.encoding());
        row += '\t';
        if (kinded)
            row += escapeForList(parts.explanation, read.list.encoding());
        row += '\n';
        if (!(out << row))
            return kCheckCannotRead;
    }
    return kCheckAccepted;
}

template <typename Number> bool parseNumber(std::string_view text, Number &value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int problems(std::uint64_t count, std::uint64_t seed, const QuizMode &mode, const std::string &path,
             std::ostream &out, std::ostream &err) {
    PhraseFileRead read;
    if (!readOrReport(path, read, err))
        return kCheckCannotRead;
    const PhraseList &list = read.list;
    if (!canFormProblem(list, mode.target, mode.other)) {
        err << "kest4-check: " << path << ": "
            << cannotPlayMessage(mode, list.countOfKind(mode.target), list.countOfKind(mode.other),
                                 true)
            << '\n';
        return kCheckRefused;
    }
    SeededRandom random(seed);
    static constexpr char kSlotLetters[] = "ABCD";
    for (std::uint64_t n = 0; n < count; ++n) {
        const Problem p = *formProblem(list, mode.target, mode.other, random);
        out << "A=" << p.lineOfSlot[0] << " B=" << p.lineOfSlot[1] << " C=" << p.lineOfSlot[2]
            << " D=" << p.lineOfSlot[3] << " target=" << kSlotLetters[p.targetSlot] << '\n';
        // A reader that has gone, or a full disk, ends the output at once.
        if (!out)
            return kCheckCannotRead;
    }
    return kCheckAccepted;
}

int usageError(std::ostream &err, const std::string &what) {
    err << "kest4-check: " << what << "\n" << kUsage;
    return kCheckCannotRead;
}

} // namespace

std::string escapeForList(std::string_view bytes, TextEncoding encoding) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    const auto byte = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const char ch = bytes[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            if (ch == '\\')
                out += "\\\\";
            else if (ch == '\t')
                out += "\\t";
            else if (c < 0x20 || c == 0x7F)
                byte(c);
            else
                out += ch;
            ++i;
            continue;
        }
        const std::size_t length =
            encoding == TextEncoding::Windows1252 ? 0 : utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            // A byte that is not part of a UTF-8 character.
            byte(c);
            ++i;
            continue;
        }
        const char32_t cp = utf8CodePoint(bytes.substr(i), length);
        if ((cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 || isInvisible(cp)) {
            char code[16];
            std::snprintf(code, sizeof code, "\\u{%X}", static_cast<unsigned>(cp));
            out += code;
        } else {
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return out;
}

namespace {

// Says that memory ran out while a file was checked, naming it when it is
// known; the message itself may find no memory left.
int notEnoughMemory(const std::string *path, std::ostream &err) {
    try {
        if (path != nullptr) {
            err << "kest4-check: " << cannotReadMessage(displayName(*path), kNotEnoughMemoryReason)
                << '\n';
            return kCheckCannotRead;
        }
    } catch (const std::bad_alloc &) {
    }
    err << "kest4-check: not enough memory\n";
    return kCheckCannotRead;
}

int runCommand(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options, const std::string *&file) {
    enum class Command { Report, List, Problems } command = Command::Report;
    std::uint64_t count = 0;
    std::uint64_t seed = clockSeed();
    const QuizMode *mode = &kClickRight;
    std::vector<std::string> files;
    bool optionsDone = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        const auto value = [&](std::string &v) {
            if (i + 1 >= arguments.size())
                return false;
            v = arguments[++i];
            return true;
        };
        std::string v;
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            file = &a;
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return kCheckAccepted;
        } else if (a == "--list") {
            command = Command::List;
        } else if (a == "--problems") {
            command = Command::Problems;
            if (!value(v) || !parseNumber(v, count))
                return usageError(err, "--problems needs a number of problems");
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber(v, seed))
                return usageError(err, "--seed needs a non-negative whole number");
        } else if (a == "--mode") {
            if (!value(v) || (v != "right" && v != "wrong"))
                return usageError(err, "--mode is right or wrong");
            mode = v == "right" ? &kClickRight : &kClickWrong;
        } else {
            return usageError(err, "unknown option " + a);
        }
    }
    if (files.size() != 1)
        return usageError(err, files.empty() ? "no question file named" : "one question file only");

    switch (command) {
    case Command::Report:
        return report(files.front(), out, err, options);
    case Command::List:
        return list(files.front(), out, err);
    case Command::Problems:
        return problems(count, seed, *mode, files.front(), out, err);
    }
    return kCheckCannotRead;
}

} // namespace

int runChecker(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
               const CheckerOptions &options) {
    // Memory may run out anywhere, on either thread of the report: the
    // command ends, saying so.
    const std::string *file = nullptr;
    try {
        return runCommand(arguments, out, err, options, file);
    } catch (const std::bad_alloc &) {
        return notEnoughMemory(file, err);
    }
}

} // namespace kest4
