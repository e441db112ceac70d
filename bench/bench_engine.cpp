// Engine benchmarks: forming a problem on lists of 1k, 64k and 1M lines, in
// the uniform case and the worst cases for the scans, and cleaning text.
#include "PhraseList.h"
#include "Problem.h"
#include "Random.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

using namespace kest4;

namespace {

enum Shape { Uniform = 0, OneTarget = 1, ThreeOthers = 2 };

// Lists for ClickRight: uniform (half "r", half "w"), one "r" line among "w"
// lines, or three "w" lines among "r" lines; the rare lines stand where a
// scan has the longest way to them.
const PhraseList &listFor(std::int64_t lines, Shape shape) {
    static std::map<std::pair<std::int64_t, int>, std::unique_ptr<PhraseList>> cache;
    auto &slot = cache[{lines, shape}];
    if (!slot) {
        SeededRandom random(1);
        std::string text;
        text.reserve(static_cast<std::size_t>(lines) * 12);
        for (std::int64_t i = 0; i < lines; ++i) {
            char kind = 'r';
            if (shape == Uniform)
                kind = random.below(2) ? 'r' : 'w';
            else if (shape == OneTarget)
                kind = i == 0 ? 'r' : 'w';
            else
                kind = i < 3 ? 'w' : 'r';
            text += kind;
            text += "phrase\n";
        }
        slot = std::make_unique<PhraseList>(cleanPhraseText(text));
    }
    return *slot;
}

void BM_FormProblem(benchmark::State &state) {
    const PhraseList &list = listFor(state.range(0), static_cast<Shape>(state.range(1)));
    SeededRandom random(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(formProblem(list, 'r', 'w', random));
    state.SetComplexityN(state.range(0));
}

void BM_CleanPhraseText(benchmark::State &state) {
    std::string text;
    SeededRandom random(3);
    while (text.size() < (8u << 20)) {
        const int roll = random.below(100);
        if (roll < 8)
            text += "; a comment";
        else
            text += std::string(1, roll % 2 ? 'r' : 'w') + "The dog wagged its tail.|why";
        text += roll % 3 ? "\r\n" : "\n";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cleanPhraseText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_FormProblem)
    ->Name("FormProblem/uniform")
    ->Args({1000, Uniform})
    ->Args({65536, Uniform})
    ->Args({1 << 20, Uniform})
    ->Complexity();
BENCHMARK(BM_FormProblem)
    ->Name("FormProblem/oneTarget")
    ->Args({1000, OneTarget})
    ->Args({65536, OneTarget})
    ->Args({1 << 20, OneTarget})
    ->Complexity();
BENCHMARK(BM_FormProblem)
    ->Name("FormProblem/threeOthers")
    ->Args({1000, ThreeOthers})
    ->Args({65536, ThreeOthers})
    ->Args({1 << 20, ThreeOthers})
    ->Complexity();
BENCHMARK(BM_CleanPhraseText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
