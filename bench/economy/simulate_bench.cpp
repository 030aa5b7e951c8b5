// Case openings per second through the real reel, headless, as
// `airstrafe economy simulate` runs them. The goal: 100,000 opens of one
// case kind in well under a minute (more than 2,000 opens per second).
#include "core/Globals.h"
#include "economy/CaseSimulation.h"
#include "platform/prefs/PreferenceStore.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CaseOpens(benchmark::State& state) {
    prefs::installStore(prefs::PreferenceStore::open(""));
    economy::SimulationOptions options;
    options.caseKind = static_cast<int>(state.range(0));
    options.opens = 500;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        options.seed = seed++;
        const economy::SimulationResult r = economy::simulateOpens(options);
        benchmark::DoNotOptimize(r.bpPaid);
        if (!r.ok) state.SkipWithError(r.error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * options.opens);
}
BENCHMARK(BM_CaseOpens)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
