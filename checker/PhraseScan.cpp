// The scans of phrase lines, a vector at a time, and the choice of the
// vectors they use.

#include "PhraseScan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KEST4_X86 1
#endif

namespace kest4 {

namespace {

// A control blank: tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isControlBlank(unsigned char c) {
    return c >= 0x09 && c <= 0x0D;
}

// A byte at a time: what the vector scans are held to.
PhraseScan scanScalar(std::string_view line) {
    PhraseScan s;
    const std::size_t bar = line.find('|', 1);
    s.bar = bar == std::string_view::npos ? line.size() : bar;
    bool bad = false, pairs = false, blankBefore = false;
    for (std::size_t i = 1; i < s.bar; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        bad = bad || c >= 0x80 || isControlBlank(c);
        pairs = pairs || (c == ' ' && blankBefore);
        blankBefore = c == ' ';
    }
    s.plain = !bad;
    s.blankPairs = pairs;
    return s;
}

bool alreadyNormalScalar(std::string_view text) {
    bool blankBefore = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || isControlBlank(c) || (c == ' ' && blankBefore))
            return false;
        blankBefore = c == ' ';
    }
    return true;
}

#if defined(KEST4_X86)

// The bits, one per byte of a vector, that the scans look at: the bytes
// above 0x7F or a control blank ("bad": not in normal form as they stand),
// the blanks, and the bars.
struct Masks {
    std::uint32_t bad;
    std::uint32_t blank;
    std::uint32_t bar;
};

// The same scans for each width of vector: PhraseScanVectors.inc is read
// once for each, its functions compiled for the instructions of that width.
namespace sse2 {
constexpr std::size_t kWidth = 16;
inline Masks load(const char *p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A control blank is its own value when clamped to 0x09..0x0D.
    const __m128i control =
        _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8(0x0D)), _mm_set1_epi8(0x09)), v);
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(v, control))),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('|'))))};
}
#include "PhraseScanVectors.inc"
} // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr std::size_t kWidth = 32;
inline Masks load(const char *p) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i control = _mm256_cmpeq_epi8(
        _mm256_max_epu8(_mm256_min_epu8(v, _mm256_set1_epi8(0x0D)), _mm256_set1_epi8(0x09)), v);
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(v, control))),
            static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(' ')))),
            static_cast<std::uint32_t>(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('|'))))};
}
#include "PhraseScanVectors.inc"
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool runsAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

SimdLevel widest() {
#if defined(KEST4_X86)
    return runsAvx2() ? SimdLevel::Avx2 : SimdLevel::Sse2;
#else
    return SimdLevel::Scalar;
#endif
}

SimdLevel chosenLevel() {
    const SimdLevel best = widest();
    const char *const asked = std::getenv("KEST4_CHECK_SIMD");
    if (asked == nullptr)
        return best;
    for (const SimdLevel level : simdLevels())
        if (std::string_view(asked) == simdLevelName(level))
            return level;
    return best;
}

} // namespace

SimdLevel simdLevel() {
    static const SimdLevel level = chosenLevel();
    return level;
}

std::vector<SimdLevel> simdLevels() {
    std::vector<SimdLevel> levels{SimdLevel::Scalar};
#if defined(KEST4_X86)
    levels.push_back(SimdLevel::Sse2);
    if (runsAvx2())
        levels.push_back(SimdLevel::Avx2);
#endif
    return levels;
}

const char *simdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Scalar:
        return "scalar";
    case SimdLevel::Sse2:
        return "sse2";
    case SimdLevel::Avx2:
        return "avx2";
    }
    return "scalar";
}

namespace {

// The scans written for one level.
struct Scans {
    PhraseScan (*scan)(std::string_view);
    bool (*alreadyNormal)(std::string_view);
};

Scans scansAt(SimdLevel level) {
    switch (level) {
#if defined(KEST4_X86)
    case SimdLevel::Avx2:
        return {avx2::scan, avx2::alreadyNormal};
    case SimdLevel::Sse2:
        return {sse2::scan, sse2::alreadyNormal};
#endif
    default:
        return {scanScalar, alreadyNormalScalar};
    }
}

} // namespace

PhraseScan (*const scanPhraseLineAtLevel)(std::string_view) = scansAt(simdLevel()).scan;
bool (*const alreadyNormalAtLevel)(std::string_view) = scansAt(simdLevel()).alreadyNormal;

PhraseScan scanPhraseLine(std::string_view line, SimdLevel level) {
    return scansAt(level).scan(line);
}

bool alreadyNormal(std::string_view trimmed, SimdLevel level) {
    return scansAt(level).alreadyNormal(trimmed);
}

} // namespace kest4
