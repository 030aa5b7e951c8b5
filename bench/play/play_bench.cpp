// Headless play as players' tools run it: each iteration starts the real
// `airstrafe play --headless --bot` program on a fresh data folder (its own
// preference store and built-in backend, as on a first launch) and reads
// the simulated seconds from its JSON summary. Rates are simulated seconds
// per wall-clock second.
//
// - BM_WholeRun: the whole command, process start, backend start, map
//   loading and configuration download included. sim_seconds is the
//   command's own simulated_seconds (what `airstrafe play --headless --bot
//   --map M` prints); sim_spread, its range over the iterations, is 0.
// - BM_SteadyState: the same run minus the same run cut after its first
//   half second (--max-seconds 0.5), so start-up and loading cancel out and
//   what is left is the frame loop of a running map scene. A finish also
//   waits for its score's proof (the built-in server re-simulates the run
//   before the board takes it), which the cut run never reaches: each run's
//   wait for its reports, printed on stderr, is taken off its wall time, and
//   the whole run's wait is reported as proof_ms (BM_WholeRun keeps it in).
//
// x_frames_median leaves the process around the frames out: the command
// prints the wall time of its frame loop on stderr (the map scene is built
// in its first frame), and each iteration's rate divides by that, the
// steady state by the difference of the whole and the cut run's; it is the
// figure least moved by a busy machine (no process start, no backend start,
// no waits for the network).
// x_real_time divides by the summed wall time. On a machine busy with other
// work one slow iteration moves a sum a lot, so steadier figures go with
// it: x_real_time_median, the median of the iterations' own rates (for the
// steady state each iteration runs its cut and whole run back to back,
// in turns of either order, so drift in the machine's load falls on both),
// x_real_time_best from the fastest whole and fastest cut run of all
// iterations, and x_cpu_time from the CPU time the program used (all its
// threads; it is waiting, not computing, while it sleeps).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    bool ok = false;
    double wallSeconds = 0.0;
    double loopSeconds = 0.0;  // the frames alone, as the command reports them on stderr
    double reportSeconds = 0.0;  // the wait for the answers to its reports at the end (a finish's proof)
    double cpuSeconds = 0.0;  // user + system, all threads
    double simulated = 0.0;
    std::string error;
};

// The program under test: this build's, or AIRSTRAFE_PLAY_BENCH_PROGRAM
// (another build's binary, for a before-and-after comparison on one machine).
const char* program() {
    const char* other = std::getenv("AIRSTRAFE_PLAY_BENCH_PROGRAM");
    return other && *other ? other : AIRSTRAFE_PROGRAM;
}

// Runs the program with a fresh data folder; stdout to a file.
Run playOnce(const std::string& map, const std::string& mode, double maxSeconds) {
    Run run;
    const auto dir = std::filesystem::temp_directory_path() / ("airstrafe-play-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "summary.json").string();
    const std::string err = (dir / "stderr.txt").string();
    const std::string data = "XDG_DATA_HOME=" + (dir / "data").string();
    const std::string store = "AIRSTRAFE_PREFS=" + (dir / "prefs.sqlite").string();
    std::vector<std::string> env = {data, store, "AIRSTRAFE_LOG_LEVEL=error"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("XDG_DATA_HOME=", 0) && v.rfind("AIRSTRAFE_PREFS=", 0) && v.rfind("AIRSTRAFE_LOG_LEVEL=", 0))
            env.push_back(v);
    }
    std::vector<std::string> args = {program(), "play", "--headless", "--bot", "--map", map, "--mode", mode};
    if (maxSeconds > 0) {
        args.push_back("--max-seconds");
        args.push_back(std::to_string(maxSeconds));
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    struct rusage usage {};
    if (rc == 0) ::wait4(pid, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = "airstrafe play failed";
        return run;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    const auto summary = nlohmann::json::parse(text.str(), nullptr, false);
    if (summary.is_discarded() || !summary.contains("simulated_seconds")) {
        run.error = "no JSON summary";
        return run;
    }
    run.simulated = summary["simulated_seconds"].get<double>();
    // "play: N frames, S simulated seconds in W wall seconds (...)"
    std::ifstream errIn(err);
    for (std::string line; std::getline(errIn, line);) {
        const std::size_t at = line.find(" simulated seconds in ");
        if (line.rfind("play: ", 0) == 0 && at != std::string::npos)
            run.loopSeconds = std::strtod(line.c_str() + at + 22, nullptr);
        // "play: reports answered W wall seconds after the run"
        constexpr const char kAnswered[] = "play: reports answered ";
        if (line.rfind(kAnswered, 0) == 0)
            run.reportSeconds = std::strtod(line.c_str() + sizeof kAnswered - 1, nullptr);
    }
    // (An older build prints no such line: x_frames_median is then 0.)
    run.ok = true;
    std::filesystem::remove_all(dir);
    return run;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_WholeRun(benchmark::State& state, const char* map, const char* mode) {
    double simulated = 0.0, wall = 0.0, cpu = 0.0, best = 1e300, fewest = 1e300, most = 0.0;
    std::vector<double> rates, loopRates, proofs;
    for (auto _ : state) {
        const Run r = playOnce(map, mode, 0.0);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.wallSeconds);
        simulated += r.simulated;
        wall += r.wallSeconds;
        cpu += r.cpuSeconds;
        best = std::min(best, r.wallSeconds);
        rates.push_back(r.simulated / r.wallSeconds);
        if (r.loopSeconds > 0) loopRates.push_back(r.simulated / r.loopSeconds);
        fewest = std::min(fewest, r.simulated);
        most = std::max(most, r.simulated);
        proofs.push_back(r.reportSeconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sim_seconds"] = simulated / n;
    state.counters["x_real_time"] = simulated / wall;
    state.counters["x_real_time_median"] = median(rates);
    // Headless runs are deterministic: every iteration simulates the same.
    state.counters["sim_spread"] = most - fewest;
    state.counters["x_frames_median"] = median(loopRates);
    state.counters["x_real_time_best"] = simulated / n / best;
    state.counters["x_cpu_time"] = cpu > 0 ? simulated / cpu : 0.0;
    state.counters["proof_ms"] = 1000.0 * median(proofs);
}

void BM_SteadyState(benchmark::State& state, const char* map, const char* mode) {
    double simulated = 0.0, wall = 0.0, cpu = 0.0, bestCut = 1e300, bestWhole = 1e300;
    std::vector<double> rates, loopRates, proofs;
    bool cutFirst = true;
    for (auto _ : state) {
        Run cut, whole;
        if (cutFirst) {
            cut = playOnce(map, mode, 0.5);
            whole = playOnce(map, mode, 0.0);
        } else {
            whole = playOnce(map, mode, 0.0);
            cut = playOnce(map, mode, 0.5);
        }
        cutFirst = !cutFirst;
        if (!cut.ok || !whole.ok) {
            state.SkipWithError((cut.ok ? whole.error : cut.error).c_str());
            return;
        }
        const double wholeRun = whole.wallSeconds - whole.reportSeconds;
        const double cutRun = cut.wallSeconds - cut.reportSeconds;
        const double frames = wholeRun - cutRun;
        state.SetIterationTime(frames > 0 ? frames : 1e-9);
        simulated += whole.simulated - cut.simulated;
        wall += frames;
        cpu += whole.cpuSeconds - cut.cpuSeconds;
        bestCut = std::min(bestCut, cutRun);
        bestWhole = std::min(bestWhole, wholeRun);
        proofs.push_back(whole.reportSeconds);
        if (frames > 0) rates.push_back((whole.simulated - cut.simulated) / frames);
        const double loop = whole.loopSeconds - cut.loopSeconds;
        if (whole.loopSeconds > 0 && loop > 0) loopRates.push_back((whole.simulated - cut.simulated) / loop);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sim_seconds"] = simulated / n;
    state.counters["x_real_time"] = wall > 0 ? simulated / wall : 0.0;
    state.counters["x_real_time_median"] = median(rates);
    state.counters["x_frames_median"] = median(loopRates);
    state.counters["x_real_time_best"] = bestWhole > bestCut ? simulated / n / (bestWhole - bestCut) : 0.0;
    // The proof runs in a child of the built-in server, so this one counts it.
    state.counters["x_cpu_time"] = cpu > 0 ? simulated / cpu : 0.0;
    state.counters["proof_ms"] = 1000.0 * median(proofs);
}

#define PLAY_BENCH(name, map, mode)                                                                       \
    BENCHMARK_CAPTURE(BM_WholeRun, name, map, mode)->Unit(benchmark::kMillisecond)->UseManualTime();    \
    BENCHMARK_CAPTURE(BM_SteadyState, name, map, mode)->Unit(benchmark::kMillisecond)->UseManualTime();

PLAY_BENCH(bhop_first_classic, "bhop_first", "classic")
PLAY_BENCH(bhop_max_classic, "bhop_max", "classic")
PLAY_BENCH(bkz_nightlife_speedrun, "bkz_nightlife", "speedrun")

}  // namespace

BENCHMARK_MAIN();
