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
#include "run/replay/ReplayCodec.h"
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
        for (auto frames = replay.frames.cursor(); frames.index() < v.frames;)
            simulated += frames.next().seconds;
    }
    state.counters["run_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["resim_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["sim_s_per_cpu_s"] = simulated / cpu;
    state.counters["cpu_ms_per_60s"] = 60.0 * 1000.0 * cpu / simulated;
}

// Reading a replay file: the decode that checks every frame, then one walk
// through its frames in order, as a verifier plays them. Per byte of file,
// and the memory the read frames hold by their own count.
void decode(benchmark::State& state, bool bomb) {
    run::replay::Replay replay = recorded("bhop_first", app::PlayMode::Classic);
    if (bomb) {  // one frame of 20 resting touches and 8 long axes, then frames that change nothing
        run::replay::ReplayFrame f;
        f.seconds = 1.0 / 60.0;
        for (int k = 0; k < 20; ++k)
            f.input.touches.push_back({k, input::TouchPhase::Stationary, {10.0f * k, 20.0f}, {0, 0}});
        for (int k = 0; k < 8; ++k) f.input.axes[std::string(255, 'a') + static_cast<char>('0' + k)] = 0.5f;
        replay.frames.clear();
        for (int i = 0; i < 300000; ++i) replay.frames.push_back(f);
    }
    const std::string bytes = run::replay::encodeReplay(replay);
    std::size_t held = 0;
    for (auto _ : state) {
        auto read = run::replay::decodeReplay(bytes);
        const auto& r = std::get<run::replay::Replay>(read);
        double seconds = 0.0;
        for (auto frames = r.frames.cursor(); !frames.done();) seconds += frames.next().seconds;
        benchmark::DoNotOptimize(seconds);
        held = r.frames.heldBytes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["held_bytes"] = static_cast<double>(held);
}

BENCHMARK_CAPTURE(decode, bot_run, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(decode, bomb_300k_frames, true)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(verify, bhop_first_classic, "bhop_first", app::PlayMode::Classic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, bhop_max_speedrun, "bhop_max", app::PlayMode::Speedrun)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify, bhop_blocks_surf, "bhop_blocks", app::PlayMode::Surf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
