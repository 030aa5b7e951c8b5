// airstrafe-server as a child process on loopback, for the tests that need
// the real program: started with the given arguments, its stdout (and, when
// asked, its stderr) on a pipe, its addresses read from the lines it prints
// unless the test reads them itself, ended (and waited for) when it goes.
#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testutil {

struct ServerStart {
    bool readAddresses = true;  // read the "listening on" line(s) before the constructor returns
    bool withStderr = false;    // stderr on the same pipe as stdout
    int endSignal = SIGTERM;    // sent by the destructor to a server still running

    // For a test that reads every line itself and kills what is left at the end.
    static ServerStart linesForTheTest(bool withStderr = false) { return {false, withStderr, SIGKILL}; }
};

class ServerProcess {
public:
    // `args` follow the program name; with "--rooms" among them the room
    // service's line is read too.
    ServerProcess(const std::string& program, std::vector<std::string> args, ServerStart start = {})
        : endSignal_(start.endSignal) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        bool rooms = false;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args) {
            rooms = rooms || a == "--rooms";
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            if (start.withStderr) ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");  // kept open: the server may print more
        if (start.readAddresses) readAddresses(rooms ? 2 : 1);
    }
    ~ServerProcess() {
        stop(endSignal_);
        if (out_) std::fclose(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& url() const { return url_; }  // "http://127.0.0.1:PORT", empty when it did not start
    int httpPort() const { return httpPort_; }
    int roomsPort() const { return roomsPort_; }
    bool started() const { return pid_ > 0; }

    // The next line with its newline; empty at the end of the output.
    std::string readLine() {
        char line[512];
        if (!out_ || !std::fgets(line, sizeof line, out_)) return {};
        return line;
    }
    // Everything up to the end of the output (the program's end).
    std::string readAll() {
        std::string all;
        for (std::string l; !(l = readLine()).empty();) all += l;
        return all;
    }

    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // Waits for the end; its exit code, -1 when it did not exit by itself or was already waited for.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Sends `sig` and waits for the end; nothing once it has ended.
    void stop(int sig) {
        if (pid_ <= 0) return;
        signal(sig);
        wait();
    }

private:
    void readAddresses(int lines) {
        const std::string prefix = "airstrafe-server: listening on ";
        for (int i = 0; i < lines; ++i) {
            std::string l = readLine();
            if (l.empty()) break;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            const int port = std::atoi(l.substr(l.rfind(':') + 1).c_str());
            if (l.rfind(prefix, 0) == 0) {
                url_ = l.substr(prefix.size());
                httpPort_ = port;
            }
            if (l.find("rooms on udp://") != std::string::npos) roomsPort_ = port;
        }
    }

    pid_t pid_ = -1;
    int endSignal_ = SIGTERM;
    FILE* out_ = nullptr;
    std::string url_;
    int httpPort_ = 0, roomsPort_ = 0;
};

}  // namespace testutil
