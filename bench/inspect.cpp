// The inspection of a set held in memory, as the set editor runs it while a
// teacher types: the realistic mix at 1 MB (about 11,000 lines) and at 9 MB
// (about 100,000 lines, read in two parts on two threads).
#include "Inspection.h"
#include "MixText.h"

#include <benchmark/benchmark.h>

namespace {

void InspectText(benchmark::State &state) {
    const std::string text = mixText(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        const kest4::Inspection result = kest4::inspectText(text);
        benchmark::DoNotOptimize(result.findings.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(InspectText)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
