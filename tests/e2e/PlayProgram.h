// Runs `airstrafe` as a program in a fresh folder: its own data folder (so
// the built-in backend starts empty), stdout and stderr apart.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/ProgramRun.h"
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

inline std::string quote(const std::string& s) { return testutil::shellQuote(s); }

inline Result resultOf(const testutil::ProgramOutput& o) { return {o.exitCode, o.out, o.errLines()}; }

// Runs `airstrafe COMMAND ARGS...` in the workspace's own data folder;
// COMMAND may be two words ("replay verify").
inline Result run(const Workspace& ws, const std::string& command, const std::vector<std::string>& args) {
    testutil::ProgramCall call;
    call.unsetEnv = {"AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_SETTINGS", "AIRSTRAFE_PREFS"};
    call.env = {{"XDG_DATA_HOME", ws.file("data")}, {"XDG_CONFIG_HOME", ws.file("config")}};
    call.args = {AIRSTRAFE_PROGRAM};
    std::istringstream words(command);
    for (std::string w; words >> w;) call.args.push_back(w);
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.errFile = ws.file("stderr.txt");
    return resultOf(testutil::runProgram(call));
}

// `airstrafe ARGS...` pointed at the server at `serverUrl` through the
// environment, as a player would configure it.
inline testutil::ProgramOutput runPointedAt(const Workspace& ws, const std::string& serverUrl,
                                            const std::vector<std::string>& args) {
    testutil::ProgramCall call;
    call.unsetEnv = {"AIRSTRAFE_SETTINGS", "AIRSTRAFE_PREFS"};
    call.env = {{"XDG_DATA_HOME", ws.file("xdg")},
                {"XDG_CONFIG_HOME", ws.file("config")},
                {"AIRSTRAFE_CONFIG_URL", serverUrl + "/"},
                {"AIRSTRAFE_TIME_URL", serverUrl + "/health"},
                {"AIRSTRAFE_GAME_SERVICES_URL", serverUrl + "/games/"}};
    call.args = {AIRSTRAFE_PROGRAM};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.errFile = ws.file("stderr.txt");
    return testutil::runProgram(call);
}

inline Result play(const Workspace& ws, const std::vector<std::string>& args) { return run(ws, "play", args); }

}  // namespace e2e
