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
        ok_ = ::mkdir(path_.c_str(), 0700) == 0;
    }
    ~CheckFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    CheckFolder(const CheckFolder&) = delete;
    CheckFolder& operator=(const CheckFolder&) = delete;

    bool ok() const { return ok_; }
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool write(const std::string& name, const std::string& bytes) const {
        const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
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
    for (const auto& entry : std::filesystem::directory_iterator(tempDir, ec)) {
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        if (entry.path().filename().string().rfind(kFilePrefix, 0) == 0 && !timeError && written < before) {
            std::error_code removeError;
            std::filesystem::remove_all(entry.path(), removeError);
        }
    }
}

ReplayProver::ReplayProver(ProverOptions options, Done done) : options_(std::move(options)), done_(std::move(done)) {
    pendingGauge_ = metrics::Registry::global().gauge(
        "airstrafe_proofs_pending", "Score proofs waiting for a verifier or being verified", [this] {
            std::lock_guard lock(mutex_);
            return static_cast<double>(queue_.size() + running_.size());
        });
    for (int i = 0; i < options_.workers; ++i) threads_.emplace_back([this] { work(); });
}

ReplayProver::~ReplayProver() {
    pendingGauge_ = {};
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        for (int pid : running_) ::kill(-pid, SIGKILL);
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

bool ReplayProver::submit(ProofJob job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= options_.queue) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

std::size_t ReplayProver::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void ReplayProver::work() {
    for (;;) {
        ProofJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        const ProofVerdict verdict = prove(job);
        countVerdict(verdict.proven);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;  // killed by the stop, not judged
        }
        if (done_) done_(job, verdict);
    }
}

ProofVerdict ReplayProver::prove(const ProofJob& job) {
    auto refused = [](std::string why) { return ProofVerdict{false, std::move(why)}; };
    if (options_.program.empty()) return refused("the server has no replay verifier; report the run to another server");
    const CheckFolder folder(options_.tempDir);
    if (!folder.ok() || !folder.write("replay.asrp", job.replay) || !folder.write("configs.bcf", job.configText)) {
        engine::log::error("games: cannot write proof files in " + options_.tempDir.string() + ": " +
                           std::strerror(errno));
        return refused("the server could not check the replay (no room for its files); report the run again");
    }

    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a threaded process.
    std::vector<std::string> args = {options_.program, "replay", "verify", folder.file("replay.asrp"),
                                     "--config", folder.file("configs.bcf"), "--max-cpu", secondsText(options_.cpuSeconds)};
    if (!options_.mapsDir.empty()) args.insert(args.end(), {"--maps", options_.mapsDir});
    if (options_.maxFrames > 0) args.insert(args.end(), {"--max-frames", std::to_string(options_.maxFrames)});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server's environment, with the check's folder as the temporary one.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + folder.path());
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
