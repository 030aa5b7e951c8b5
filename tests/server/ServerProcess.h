// The airstrafe-server program (AIRSTRAFE_SERVER_PROGRAM) as a child
// process, for tests that run it the way an operator does.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testutil {

// The program with its stdout (and, when asked, its stderr) on a pipe.
class ServerProcess {
public:
    // If the pipe or the fork fails, pid_ stays -1, so the destructor neither kills nor waits.
    explicit ServerProcess(std::vector<std::string> args, bool withStderr = false) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            if (withStderr) ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // execv wants a null-terminated array of writable pointers; the strings behind them
            // must live until the call.
            std::vector<char*> argv;
            std::string program = AIRSTRAFE_SERVER_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // With the parent's write end closed, reading ends once no process holds the pipe open.
        out_ = ::fdopen(fds[0], "r");
    }
    // Kills a child nobody has waited for, then reaps it so no zombie remains.
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_) std::fclose(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Keeps the newline, so a blank line is not empty and only the end of output stops readAll.
    // Lines over 511 characters arrive in pieces.
    std::string readLine() {
        char line[512];
        if (!out_ || !std::fgets(line, sizeof line, out_)) return {};
        return line;
    }
    std::string readAll() {
        std::string all;
        for (std::string l; !(l = readLine()).empty();) all += l;
        return all;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Stops the destructor from signalling a process id the system may have reused.
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    bool exited_ = false;
};

}  // namespace testutil
