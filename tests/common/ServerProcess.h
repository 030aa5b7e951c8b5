// airstrafe-server as a child process on loopback, for the tests that need
// the real program: started with the given arguments, its addresses read
// from the lines it prints, stopped (and waited for) when the test is done.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testutil {

class ServerProcess {
public:
    // `args` follow the program name; with "--rooms" among them the room
    // service's line is read too.
    ServerProcess(const std::string& program, std::vector<std::string> args) {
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
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");  // kept open: the server may print more
        char line[512];
        const std::string prefix = "airstrafe-server: listening on ";
        for (int i = 0; i < (rooms ? 2 : 1) && out_ && std::fgets(line, sizeof line, out_); ++i) {
            std::string l = line;
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            const int port = std::atoi(l.substr(l.rfind(':') + 1).c_str());
            if (l.rfind(prefix, 0) == 0) {
                url_ = l.substr(prefix.size());
                httpPort_ = port;
            }
            if (l.find("rooms on udp://") != std::string::npos) roomsPort_ = port;
        }
    }
    ~ServerProcess() {
        stop(SIGTERM);
        if (out_) std::fclose(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& url() const { return url_; }  // "http://127.0.0.1:PORT", empty when it did not start
    int httpPort() const { return httpPort_; }
    int roomsPort() const { return roomsPort_; }
    bool started() const { return pid_ > 0; }

    // Sends `signal` and waits for the end; nothing once it has ended.
    void stop(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string url_;
    int httpPort_ = 0, roomsPort_ = 0;
};

}  // namespace testutil
