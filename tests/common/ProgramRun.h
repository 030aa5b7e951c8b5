// Runs a program through the shell and captures what it printed: stdout
// always, stderr into a file of the test's when one is named (otherwise it
// goes to the test log), the environment changed only as asked.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ProgramCall {
    std::vector<std::string> args;                         // the program first
    std::vector<std::string> unsetEnv;                     // names taken out of its environment
    std::vector<std::pair<std::string, std::string>> env;  // names set for it
    std::string errFile;                                   // where stderr goes; empty: the test log
};

struct ProgramOutput {
    int exitCode = -1;  // -1 when it could not run or did not exit by itself
    std::string out;
    std::string err;  // empty unless errFile was named

    std::vector<std::string> errLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Runs a command line as the shell reads it; stdout and the exit code.
inline ProgramOutput runShell(const std::string& commandLine) {
    ProgramOutput r;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline ProgramOutput runProgram(const ProgramCall& call) {
    std::string cmd;
    if (!call.unsetEnv.empty() || !call.env.empty()) {
        cmd = "env";
        for (const std::string& name : call.unsetEnv) cmd += " -u " + name;
        for (const auto& [name, value] : call.env) cmd += " " + name + "=" + shellQuote(value);
    }
    for (const std::string& a : call.args) cmd += (cmd.empty() ? "" : " ") + shellQuote(a);
    if (!call.errFile.empty()) cmd += " 2>" + shellQuote(call.errFile);
    ProgramOutput r = runShell(cmd);
    if (!call.errFile.empty()) {
        std::ifstream in(call.errFile, std::ios::binary);
        r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return r;
}

}  // namespace testutil
