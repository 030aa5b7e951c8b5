// Re-simulation speed of `airstrafe replay verify`: a bot run is recorded
// once per map and mode, then verified again and again. Reported per
// verification: the CPU time of the re-simulation on the main thread (the
// session's start-up, its backend and the configuration download are not
// counted) and simulated seconds per CPU second; the goal is a 60 s run in
// under 60 ms of CPU, 1000 simulated seconds per CPU second.
#include "app/ClientSession.h"
#include "app/headless/HeadlessRunner.h"
#include "app/headless/ReplayVerifier.h"
#include "platform/engine/Log.h"
#include "tests/common/TempDir.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

testutil::TempDir& folder() {
    static testutil::TempDir dir;
    return dir;
}

const run::replay::Replay& recorded(const std::string& map, app::PlayMode mode) {
    static std::map<std::string, run::replay::Replay> cache;
    const std::string key = map + app::playModeName(mode);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    engine::log::setLevel(engine::log::Level::Error);
    app::SessionOptions so;
    so.storePath = folder().file(key + ".sqlite");
    so.dataDir = folder().file("data");
    app::ClientSession session(so);
    std::string error;
    headless::HeadlessOptions o;
    o.map = map;
    o.mode = mode;
    o.bot = true;
    run::replay::Replay replay;
    o.record = &replay;
    headless::RunSummary summary;
    if (!session.open(error) || !headless::playHeadless(session, o, summary, error)) std::abort();
    return cache[key] = std::move(replay);
}

void verify(benchmark::State& state, const char* map, app::PlayMode mode) {
    const run::replay::Replay& replay = recorded(map, mode);
    headless::VerifyOptions o;
    o.dataDir = folder().file("data");
    double cpu = 0.0, simulated = 0.0;
    for (auto _ : state) {
        const headless::Verdict v = headless::verifyReplay(replay, o);
        if (!v.proven()) state.SkipWithError(v.error->c_str());
        cpu += v.cpuSeconds;
        for (auto frames = replay.frames.cursor(); frames.index() < v.frames;) simulated += frames.next().seconds;
    }
    state.counters["run_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["resim_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["sim_s_per_cpu_s"] = simulated / cpu;
    state.counters["cpu_ms_per_60s"] = 60.0 * 1000.0 * cpu / simulated;
}

BENCHMARK_CAPTURE(verify, bhop_first_classic, "bhop_first", app::PlayMode::Classic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, bhop_max_speedrun, "bhop_max", app::PlayMode::Speedrun)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, bhop_blocks_surf, "bhop_blocks", app::PlayMode::Surf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
