// Simulated seconds per wall-clock second of a whole map scene (scene
// manager, HUD relay, triggers, configuration reader, the player and the
// bot) at a fixed 1/60 s frame time: the same path as
// `airstrafe play --headless --bot`, minus the process start.
#include "app/ClientSession.h"
#include "app/headless/HeadlessRunner.h"
#include "platform/engine/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void BM_HeadlessBotRun(benchmark::State& state, const char* map, app::PlayMode mode) {
    engine::log::setLevel(engine::log::Level::Error);
    const std::string dir = (std::filesystem::temp_directory_path() / "airstrafe-play-bench").string();
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        app::SessionOptions so;
        so.storePath = dir + "/prefs.sqlite";
        so.dataDir = dir + "/data";
        app::ClientSession session(so);
        std::string error;
        if (!session.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        headless::HeadlessOptions o;
        o.map = map;
        o.mode = mode;
        o.bot = true;
        o.maxSeconds = 120.0;
        headless::RunSummary summary;
        state.ResumeTiming();
        if (!headless::playHeadless(session, o, summary, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        simulated += summary.simulatedSeconds;
        session.close();
        state.ResumeTiming();
    }
    // Iteration time covers the frames only (set-up and tear-down paused);
    // rates are per wall-clock second (UseRealTime), the in-process server included.
    state.counters["sim_seconds"] = benchmark::Counter(simulated / static_cast<double>(state.iterations()));
    state.counters["x_real_time"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_HeadlessBotRun, bhop_first_classic, "bhop_first", app::PlayMode::Classic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HeadlessBotRun, bhop_max_classic, "bhop_max", app::PlayMode::Classic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HeadlessBotRun, bkz_nightlife_speedrun, "bkz_nightlife", app::PlayMode::Speedrun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
