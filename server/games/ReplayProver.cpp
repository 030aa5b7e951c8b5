#include "server/games/ReplayProver.h"

#include "platform/engine/Log.h"
#include "server/games/Credentials.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

extern char** environ;

namespace server::games {

namespace {

void countVerdict(bool proven) {
    metrics::Registry::global()
        .counter("airstrafe_proofs_total", "Score proofs judged, by verdict",
                 {{"verdict", proven ? "accepted" : "refused"}})
        .add();
}

constexpr std::size_t kMaxOutput = 64 * 1024;  // of each of the verifier's stdout and stderr
constexpr char kFilePrefix[] = "proof-";

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space up front: a sanitised
// verifier cannot run under an address-space cap at all.
constexpr bool kAddressSpaceCapWorks = false;
#else
constexpr bool kAddressSpaceCapWorks = true;
#endif

// A folder of its own per check, removed with everything in it when this
// goes: the replay, the configuration, and what the verifier leaves in its
// temporary folder when it is killed.
class CheckFolder {
public:
    explicit CheckFolder(const std::filesystem::path& parent) : path_(parent / (kFilePrefix + randomHexToken(12))) {
        // mkdir also fails when the name already exists, so ok() means that this object made the
        // folder itself; mode 0700 keeps other users out.
        ok_ = ::mkdir(path_.c_str(), 0700) == 0;
    }
    ~CheckFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy's destructor would remove the folder while the original still uses it.
    CheckFolder(const CheckFolder&) = delete;
    CheckFolder& operator=(const CheckFolder&) = delete;

    bool ok() const { return ok_; }
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool write(const std::string& name, const std::string& bytes) const {
        // O_EXCL makes a second write to the same name fail instead of replacing the first file.
        const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::size_t done = 0;
        // write() may take only part of the bytes or be interrupted, so the loop goes on from
        // where the last call ended.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // close() stands first so that the descriptor is released after a short write too; its own
        // failure also counts as a failed write.
        return ::close(fd) == 0 && done == bytes.size();
    }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// The first line of the verifier's complaint, without its "replay: FILE: " lead.
std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    const auto lead = line.find(".asrp: ");
    if (lead != std::string::npos) line = line.substr(lead + 7);
    if (line.size() > 300) line.resize(300);
    return line;
}

}  // namespace

void clearProofFiles(const std::filesystem::path& tempDir) {
    // Only folders older than any check can run: another process on the same
    // data folder (a second client with its built-in server) may be checking now.
    const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(tempDir, ec)) {
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        // rfind from position 0 tests for the prefix only at the start of the name. An entry whose
        // time cannot be read is kept.
        if (entry.path().filename().string().rfind(kFilePrefix, 0) == 0 && !timeError && written < before) {
            std::error_code removeError;
            std::filesystem::remove_all(entry.path(), removeError);
        }
    }
}

// One long-lived `airstrafe replay verify-warm`: started on first use (and
// again after it died or was stopped), fed one check folder a line, one JSON
// answer a line back. It forks, caps and times each proof's child itself;
// this side only guards against the warm process itself hanging.
class ReplayProver::WarmProcess {
public:
    WarmProcess(const ProverOptions& options, ReplayProver& owner) : o_(options), owner_(owner) {}
    ~WarmProcess() { stop(); }

    ProofVerdict prove(const std::string& folder) {
        auto refused = [](std::string why) { return ProofVerdict{false, std::move(why)}; };
        // A verifier that died between proofs (killed, out of memory) is
        // started again; one that dies during a proof gets one more try.
        for (int attempt = 0;; ++attempt) {
            if (pid_ > 0 && ended()) stop();
            if (pid_ <= 0 && !start()) return refused("the server could not start its verifier; report the run again");
            bool closed = false;
            std::optional<std::string> answer;
            if (writeAll(folder + "\n")) answer = readLine(o_.wallSeconds + kSlackSeconds, &closed);  // the child's own cap comes first
            else closed = true;
            if (answer) return verdictOf(*answer);
            stop();
            if (closed && attempt == 0) continue;
            engine::log::warn("games: the warm verifier gave no answer; it is started again");
            return closed ? refused("the server's verifier went away; report the run again")
                          : refused("the re-simulation took longer than " + secondsText(o_.wallSeconds) +
                                    " s and was stopped");
        }
    }

    void stop() {
        if (pid_ <= 0) return;
        ::close(in_);
        ::close(out_);
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        owner_.forget(pid_);
        pid_ = -1;
        buffer_.clear();
    }

private:
    static constexpr double kSlackSeconds = 10.0;
    static constexpr double kStartSeconds = 60.0;

    bool start() {
        std::vector<std::string> args = {o_.program, "replay", "verify-warm", "--max-cpu", secondsText(o_.cpuSeconds),
                                         "--memory-mb", std::to_string(kAddressSpaceCapWorks ? o_.memoryMb : 0),
                                         "--max-wall", secondsText(o_.wallSeconds)};
        if (!o_.mapsDir.empty()) args.insert(args.end(), {"--maps", o_.mapsDir});
        if (o_.maxFrames > 0) args.insert(args.end(), {"--max-frames", std::to_string(o_.maxFrames)});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Every symbol bound once at the start: a child forked per proof
        // then binds none of its own (each would redo the lookups).
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "LD_BIND_NOW=", 12) != 0) env.emplace_back(*e);
        env.emplace_back("LD_BIND_NOW=1");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return false;
        }
        const rlimit noCore{0, 0};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
            ::close_range(3, ~0U, 0);  // the server's sockets and files stay the server's
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        if (pid < 0) {
            ::close(in[1]);
            ::close(out[0]);
            return false;
        }
        pid_ = pid;
        in_ = in[1];
        out_ = out[0];
        owner_.remember(pid_);
        const auto ready = readLine(kStartSeconds);
        if (!ready || ready->find("\"ready\"") == std::string::npos) {
            engine::log::error("games: cannot run the warm replay verifier \"" + o_.program + "\"");
            stop();
            return false;
        }
        return true;
    }

    bool writeAll(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool ended() {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == pid_;
    }

    std::optional<std::string> readLine(double seconds, bool* closed = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            if (buffer_.size() > kMaxOutput) return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{out_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) return std::nullopt;
            if (ready <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n > 0) {
                buffer_.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                if (closed) *closed = true;
                return std::nullopt;
            }
        }
    }

    ProofVerdict verdictOf(const std::string& line) const {
        auto refused = [](std::string why) { return ProofVerdict{false, std::move(why)}; };
        const auto a = nlohmann::json::parse(line, nullptr, false);
        if (!a.is_object()) return refused("the re-simulation gave no verdict");
        const std::string error = a.value("error", nlohmann::json()).is_string() ? a["error"].get<std::string>() : "";
        const int code = a.value("exit", -1);
        const int sig = a.value("signal", 0);
        if (error == "timeout")
            return refused("the re-simulation took longer than " + secondsText(o_.wallSeconds) + " s and was stopped");
        if (sig == SIGXCPU) return refused("the re-simulation ran over its CPU cap of " + secondsText(o_.cpuSeconds) + " s");
        if (sig != 0) return refused("the re-simulation stopped (signal " + std::to_string(sig) + ")");
        if (code == 2) return refused("the replay cannot be read: " + error);
        const nlohmann::json& v = a.contains("verdict") ? a["verdict"] : nlohmann::json();
        if (!v.is_object() || !v.contains("error")) return refused("the re-simulation gave no verdict");
        if (v["error"].is_null() && code == 0) return {true, {}};
        return refused(v["error"].is_string() ? v["error"].get<std::string>() : "the replay does not prove the score");
    }

    const ProverOptions& o_;
    ReplayProver& owner_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

void ReplayProver::remember(int pid) {
    std::lock_guard lock(mutex_);
    running_.insert(pid);
}

void ReplayProver::forget(int pid) {
    std::lock_guard lock(mutex_);
    running_.erase(pid);
}

ReplayProver::ReplayProver(ProverOptions options, Done done) : options_(std::move(options)), done_(std::move(done)) {
    if (options_.warm)
        for (int i = 0; i <= options_.workers; ++i) warm_.push_back(std::make_unique<WarmProcess>(options_, *this));
    WorkerPool<ProofJob>::Options pool;
    pool.threads = options_.workers;
    pool.maxQueued = options_.queue;
    if (options_.take) {
        // Proofs waiting in the shared database: looked for while idle.
        pool.fetch = [this]() -> std::optional<ProofJob> {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return std::nullopt;
            }
            return options_.take();
        };
        pool.fetchIdle = std::chrono::duration<double>(options_.idleSeconds);
    }
    pool_ = std::make_unique<WorkerPool<ProofJob>>(std::move(pool), [this](std::span<ProofJob> jobs, int worker) {
        for (const ProofJob& job : jobs) work(job, worker);
    });
    pendingGauge_ = metrics::Registry::global().gauge(
        "airstrafe_proofs_pending", "Score proofs waiting for a verifier or being verified", [this] {
            std::lock_guard lock(mutex_);
            return static_cast<double>(pool_->queued() + running_.size());
        });
}

ReplayProver::~ReplayProver() {
    pendingGauge_ = {};
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int pid : running_) ::kill(-pid, SIGKILL);
    }
    pool_->stop();  // drops the queued jobs and waits for the killed ones
    warm_.clear();  // their processes are killed and reaped
}

bool ReplayProver::submit(ProofJob job) { return pool_->submit(std::move(job)); }

std::size_t ReplayProver::waiting() const { return pool_->queued(); }

void ReplayProver::work(const ProofJob& job, int worker) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // taken as the stop began
    }
    const ProofVerdict verdict = prove(job, options_.warm ? warm_[static_cast<std::size_t>(worker)].get() : nullptr);
    countVerdict(verdict.proven);
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // killed by the stop, not judged
    }
    if (done_) done_(job, verdict);
}

ProofVerdict ReplayProver::prove(const ProofJob& job) {
    if (!options_.warm) return prove(job, nullptr);
    std::lock_guard lock(callerWarmMutex_);
    return prove(job, warm_.back().get());
}

ProofVerdict ReplayProver::prove(const ProofJob& job, WarmProcess* warm) {
    auto refused = [](std::string why) { return ProofVerdict{false, std::move(why)}; };
    if (options_.program.empty()) return refused("the server has no replay verifier; report the run to another server");
    const CheckFolder folder(options_.tempDir);
    if (!folder.ok() || !folder.write("replay.asrp", job.replay) || !folder.write("configs.bcf", job.configText)) {
        engine::log::error("games: cannot write proof files in " + options_.tempDir.string() + ": " +
                           std::strerror(errno));
        return refused("the server could not check the replay (no room for its files); report the run again");
    }
    return warm ? warm->prove(folder.path()) : proveCold(job, folder.path());
}

ProofVerdict ReplayProver::proveCold(const ProofJob&, const std::string& folderPath) {
    auto refused = [](std::string why) { return ProofVerdict{false, std::move(why)}; };
    const std::string replayFile = folderPath + "/replay.asrp", configFile = folderPath + "/configs.bcf";
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a threaded process.
    std::vector<std::string> args = {options_.program, "replay", "verify", replayFile,
                                     "--config", configFile, "--max-cpu", secondsText(options_.cpuSeconds)};
    if (!options_.mapsDir.empty()) args.insert(args.end(), {"--maps", options_.mapsDir});
    if (options_.maxFrames > 0) args.insert(args.end(), {"--max-frames", std::to_string(options_.maxFrames)});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server's environment, with the check's folder as the temporary one.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + folderPath);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const rlim_t cpuCap = static_cast<rlim_t>(std::ceil(options_.cpuSeconds)) + 1;
    const rlimit cpu{cpuCap, cpuCap + 1};
    const bool capMemory = kAddressSpaceCapWorks && options_.memoryMb > 0;
    const rlimit memory{static_cast<rlim_t>(options_.memoryMb) << 20, static_cast<rlim_t>(options_.memoryMb) << 20};
    const rlimit noCore{0, 0};

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return refused("the server could not start its verifier; report the run again");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return refused("the server could not start its verifier; report the run again");
    }
    std::unique_lock lock(mutex_);
    if (stopping_) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return refused("the server stopped");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
        ::close_range(3, ~0U, 0);  // the server's sockets and files stay the server's
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (capMemory) ::setrlimit(RLIMIT_AS, &memory);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        lock.unlock();
        ::close(out[0]);
        ::close(err[0]);
        return refused("the server could not start its verifier; report the run again");
    }
    running_.insert(pid);
    lock.unlock();

    // Both outputs until they close or the time is up.
    std::string stdoutText, stderrText;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.wallSeconds);
    bool timedOut = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&stdoutText, &stderrText};
    int openPipes = 2;
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                if (texts[i]->size() < kMaxOutput) texts[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    if (timedOut) ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    lock.lock();
    running_.erase(pid);
    lock.unlock();

    if (timedOut)
        return refused("the re-simulation took longer than " + secondsText(options_.wallSeconds) + " s and was stopped");
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU)
            return refused("the re-simulation ran over its CPU cap of " + secondsText(options_.cpuSeconds) + " s");
        engine::log::warn("games: verifier ended by signal " + std::to_string(sig) + ": " + firstLine(stderrText));
        return refused("the re-simulation stopped (signal " + std::to_string(sig) + ")");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 127) {
        engine::log::error("games: cannot run the replay verifier \"" + options_.program + "\"");
        return refused("the server could not run its verifier; report the run again");
    }
    if (code == 2) return refused("the replay cannot be read: " + firstLine(stderrText));
    // The verdict is the last line of stdout: {"error": null | text, ...}.
    std::string last = stdoutText;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    const auto verdict = nlohmann::json::parse(last, nullptr, false);
    if (!verdict.is_object() || !verdict.contains("error")) {
        engine::log::warn("games: the verifier (exit " + std::to_string(code) + ") gave no verdict: " +
                          firstLine(stderrText));
        return refused("the re-simulation gave no verdict");
    }
    if (verdict["error"].is_null() && code == 0) return {true, {}};
    return refused(verdict["error"].is_string() ? verdict["error"].get<std::string>() : "the replay does not prove the score");
}

}  // namespace server::games
