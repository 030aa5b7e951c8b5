// Runs `airstrafe play` as a program in a fresh folder: its own data
// folder (so the built-in backend starts empty), stdout and stderr apart.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"

namespace e2e {

// A fresh folder per test with a few conveniences for program runs.
class Workspace {
public:
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
        return file(name);
    }

private:
    testutil::TempDir dir_;
};

struct Result {
    int exitCode = -1;
    std::string out;
    std::vector<std::string> errLines;
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `airstrafe COMMAND ARGS...` in the workspace's own data folder.
inline Result run(const Workspace& ws, const std::string& command, const std::vector<std::string>& args) {
    const std::string err = ws.file("stderr.txt");
    std::string cmd = "env -u AIRSTRAFE_CONFIG_URL -u AIRSTRAFE_SETTINGS -u AIRSTRAFE_PREFS XDG_DATA_HOME=" +
                      quote(ws.file("data")) + " XDG_CONFIG_HOME=" + quote(ws.file("config")) + " " +
                      quote(AIRSTRAFE_PROGRAM) + " " + command;
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " 2>" + quote(err);
    Result r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);) r.errLines.push_back(line);
    return r;
}

inline Result play(const Workspace& ws, const std::vector<std::string>& args) { return run(ws, "play", args); }

}  // namespace e2e
