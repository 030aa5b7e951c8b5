// Building and tearing down scenes of many objects, as a map or sim script
// with many colliders makes: both must grow linearly with the object count
// (teardown once searched the whole object list per destroyed object, so
// 160,000 colliders took seconds to go).
#include "platform/engine/Engine.h"

#include <benchmark/benchmark.h>

namespace {

struct Box : engine::Component {
    int hits = 0;
    void onDestroy() override { ++hits; }
};

// Roots, as the sim command creates its colliders.
void BM_BuildAndTearDownRoots(benchmark::State& state) {
    for (auto _ : state) {
        engine::Engine e;
        for (int i = 0; i < state.range(0); ++i) e.createObject("collider").addComponent<Box>();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildAndTearDownRoots)->RangeMultiplier(4)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond)->Complexity();

// Children of one level object, as a map scene has them, destroyed by a scene load.
void BM_DestroyOneLevel(benchmark::State& state) {
    for (auto _ : state) {
        engine::Engine e;
        engine::GameObject& level = e.createObject("level");
        for (int i = 0; i < state.range(0); ++i) e.createObject("collider", &level).addComponent<Box>();
        e.destroy(level);
        e.runFrame(0.0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DestroyOneLevel)->RangeMultiplier(4)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
