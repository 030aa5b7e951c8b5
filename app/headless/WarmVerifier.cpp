#include "app/headless/WarmVerifier.h"

#include "app/ClientSession.h"
#include "app/headless/ReplayVerifier.h"
#include "platform/engine/Log.h"
#include "run/replay/ReplayCodec.h"
#include "run/replay/ReplayRecorder.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"
#include "scenes/SceneRegistry.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace headless {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space up front: a sanitised
// child cannot run under an address-space cap at all.
constexpr bool kAddressSpaceCapWorks = false;
#else
constexpr bool kAddressSpaceCapWorks = true;
#endif

constexpr std::size_t kMaxAnswer = 64 * 1024;

// One re-simulation of an empty run: the scene, the physics and every code
// path a proof takes are loaded (and the libraries' symbols bound) before
// the first child is forked.
void warmUp(const WarmVerifierOptions& o) {
    run::replay::Replay empty;
    empty.map = "bhop_first";
    empty.mode = "classic";
    empty.mapChecksum = run::replay::mapChecksum(o.mapsDir, empty.map);
    run::replay::ReplayFrame idle;
    idle.seconds = 1.0 / 60.0;
    for (int i = 0; i < 30; ++i) empty.frames.push_back(idle);
    VerifyOptions v;
    v.mapsDir = o.mapsDir;
    v.offline = true;
    v.memoryStore = true;
    verifyReplay(empty, v);
    // Every map parsed once here: a child finds its map's parse (kept by
    // the loader with the text it was parsed from) and only compares.
    const std::string dir = o.mapsDir.empty() ? scenes::defaultMapsDir() : o.mapsDir;
    for (std::string_view name : scenes::mapNames()) scenes::loadMapFile(dir + "/" + std::string(name) + ".json");
}

std::string fileText(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

[[noreturn]] void answerAndExit(const nlohmann::json& answer, int code) {
    const std::string line = answer.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    ::_exit(code);
}

// The child's whole life: the proof of one check folder, its answer on stdout.
[[noreturn]] void proveInChild(const WarmVerifierOptions& o, const std::string& folder,
                               std::unique_ptr<app::ClientSession>& opened) {
    nlohmann::json answer{{"verdict", nullptr}, {"error", nullptr}};
    auto read = run::replay::readReplayFile(folder + "/replay.asrp");
    if (auto* err = std::get_if<run::replay::ReplayError>(&read)) {
        answer["error"] = err->message;
        answerAndExit(answer, 2);
    }
    bool ok = false;
    const std::string config = fileText(folder + "/configs.bcf", ok);
    if (!ok) {
        answer["error"] = "the configuration file cannot be read";
        answerAndExit(answer, 2);
    }
    VerifyOptions v;
    v.mapsDir = o.mapsDir;
    v.maxFrames = o.maxFrames;
    v.maxCpuSeconds = o.cpuSeconds;
    v.offline = true;
    v.configText = config;
    v.memoryStore = true;
    v.leaveSession = true;  // the child exits with its answer
    const run::replay::Replay& replay = std::get<run::replay::Replay>(read);
    // The parent's session, opened before the fork, saves opening one; a
    // replay with earlier segments opens one per segment instead.
    if (replay.earlier.empty())
        v.openSession = opened.get();
    else
        opened.reset();
    const Verdict verdict = verifyReplay(replay, v);
    answer["verdict"] = toJson(verdict);
    answerAndExit(answer, verdict.proven() ? 0 : 1);
}

nlohmann::json prove(const WarmVerifierOptions& o, const std::string& folder, std::unique_ptr<app::ClientSession>& opened) {
    nlohmann::json result{{"exit", -1}, {"signal", 0}, {"cpu_seconds", 0.0}, {"verdict", nullptr}, {"error", nullptr}};
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        result["error"] = "the verifier could not make a pipe";
        return result;
    }
    const rlim_t cpuCap = static_cast<rlim_t>(std::ceil(o.cpuSeconds)) + 1;
    const rlimit cpu{cpuCap, cpuCap + 1};
    const rlimit memory{static_cast<rlim_t>(o.memoryMb) << 20, static_cast<rlim_t>(o.memoryMb) << 20};
    const rlimit noCore{0, 0};
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a stopped verifier takes its proof with it
        if (::getppid() == 1) ::_exit(3);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(answer[1], STDOUT_FILENO);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::close_range(3, ~0U, 0);  // nothing of the parent's but the answer pipe
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (kAddressSpaceCapWorks && o.memoryMb > 0) ::setrlimit(RLIMIT_AS, &memory);
        ::setenv("TMPDIR", folder.c_str(), 1);
        if (::chdir(folder.c_str()) != 0) ::_exit(3);
        proveInChild(o, folder, opened);
    }
    ::close(answer[1]);
    if (pid < 0) {
        ::close(answer[0]);
        result["error"] = "the verifier could not fork";
        return result;
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(o.wallSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{answer[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(answer[0], buf, sizeof buf);
        if (n > 0) {
            if (text.size() < kMaxAnswer) text.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(answer[0]);
    if (timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result["cpu_seconds"] = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (timedOut) {
        result["error"] = "timeout";
        return result;
    }
    if (WIFSIGNALED(status)) {
        result["signal"] = WTERMSIG(status);
        return result;
    }
    result["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto line = nlohmann::json::parse(text.substr(0, text.find('\n')), nullptr, false);
    if (line.is_object()) {
        result["verdict"] = line.value("verdict", nlohmann::json());
        result["error"] = line.value("error", nlohmann::json());
    }
    return result;
}

}  // namespace

int runWarmVerifier(const WarmVerifierOptions& o, std::istream& in, std::ostream& out) {
    engine::log::setLevel(engine::log::Level::Error);
    ::signal(SIGPIPE, SIG_IGN);
    warmUp(o);
    // Every child begins from this session as a fresh one would be, its
    // store in memory: opened once here, copied on write by each fork.
    VerifyOptions base;
    base.mapsDir = o.mapsDir;
    base.offline = true;
    base.memoryStore = true;
    std::string error;
    std::unique_ptr<app::ClientSession> opened = openVerifierSession(base, error);
    if (!opened) engine::log::error("verify-warm: " + error + "; every child opens its own session");
    // What the warm-up freed goes back: every fork copies the page tables
    // of what this process holds.
    ::malloc_trim(0);
    out << nlohmann::json{{"ready", true}}.dump() << std::endl;
    for (std::string folder; std::getline(in, folder);) {
        if (folder.empty() || folder[0] != '/') {
            out << nlohmann::json{{"exit", 2}, {"signal", 0}, {"cpu_seconds", 0.0}, {"verdict", nullptr},
                                  {"error", "a check folder is an absolute path"}}
                       .dump()
                << std::endl;
            continue;
        }
        out << prove(o, folder, opened).dump() << std::endl;
    }
    return 0;
}

}  // namespace headless
