// Real programs on loopback: one airstrafe-server with HTTP and the room
// service on free ports, and `airstrafe play --headless --bot` processes
// pointed at it through a settings file, each with its own data folder and
// store. A bot's output goes to files the test reads once it has ended.
#pragma once

#include "tests/common/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace racetest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ServerProcess : public testutil::ServerProcess {
public:
    explicit ServerProcess(const std::string& folder)
        : testutil::ServerProcess(AIRSTRAFE_SERVER_PROGRAM,
                                  {"--data", folder + "/server", "--http", "127.0.0.1:0", "--rooms", "127.0.0.1:0"}) {}
    // On `host` inside the network namespace `netns`.
    ServerProcess(const std::string& folder, const std::string& host, const std::string& netns)
        : testutil::ServerProcess("/usr/sbin/ip", {"netns", "exec", netns, AIRSTRAFE_SERVER_PROGRAM, "--data",
                                                   folder + "/server", "--http", host + ":0", "--rooms", host + ":0"}),
          host_(host) {}

    bool running() const { return started() && httpPort() > 0 && roomsPort() > 0; }

    // A settings file pointing every service at this server; its path.
    std::string writeSettings(const std::string& folder) const {
        const std::string b = "http://" + host_ + ":" + std::to_string(httpPort());
        const nlohmann::json settings = {{"services",
                                          {{"config_base_url", b + "/"},
                                           {"time_source_url", b + "/health"},
                                           {"bundle_storage_url", b + "/bundles/"},
                                           {"game_services_url", b + "/games/"},
                                           {"room_host", host_},
                                           {"room_port", roomsPort()},
                                           {"chat_url", b + "/chat/"},
                                           {"cloud_save_url", b + "/cloudsave/"},
                                           {"cloud_prefs_url", b + "/cloudprefs/"},
                                           {"analytics_url", b + "/analytics/"}}}};
        const std::string path = folder + "/settings.json";
        std::ofstream(path) << settings.dump(2);
        return path;
    }

private:
    std::string host_ = "127.0.0.1";
};

struct BotRun {
    pid_t pid = -1;
    std::string name, out, err;
};

// `airstrafe` with `argv` as the player `name`: its own data folder under
// `folder`, the settings file, info logging; stdout and stderr to files.
// `wrapper` comes before the program (such as `ip netns exec NAME`).
inline BotRun startProgram(const std::string& folder, const std::string& settings, const std::string& name,
                           std::vector<std::string> argv, const std::vector<std::string>& wrapper = {}) {
    BotRun bot{-1, name, folder + "/" + name + ".json", folder + "/" + name + ".log"};
    const std::string home = folder + "/" + name;
    argv.insert(argv.begin(), AIRSTRAFE_PROGRAM);
    argv.insert(argv.begin(), wrapper.begin(), wrapper.end());
    bot.pid = ::fork();
    if (bot.pid == 0) {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        ::setenv("AIRSTRAFE_SETTINGS", settings.c_str(), 1);
        ::setenv("AIRSTRAFE_LOG_LEVEL", "info", 1);
        const int out = ::open(bot.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(bot.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return bot;
}

// `airstrafe play --headless --bot --map bhop_first --nickname NAME` + args,
// with its own data folder and store under `folder`; without `withBot` the
// player stands at the start untouched.
inline BotRun startBot(const std::string& folder, const std::string& settings, const std::string& name,
                       const std::vector<std::string>& args, bool withBot = true,
                       const std::vector<std::string>& wrapper = {}) {
    const std::string store = folder + "/" + name + ".prefs";
    std::vector<std::string> argv = {"play", "--headless", "--bot", "--map", "bhop_first", "--nickname", name,
                                     "--store", store};
    if (!withBot) argv.erase(argv.begin() + 2);
    argv.insert(argv.end(), args.begin(), args.end());
    return startProgram(folder, settings, name, argv, wrapper);
}

// Waits until the bot's log holds `text` (or `seconds` pass); whether it does.
inline bool waitForLog(const BotRun& bot, const std::string& text, double seconds = 120.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFile(bot.err).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Writes a key into the store a bot named `name` will play with.
inline bool setPref(const std::string& folder, const std::string& name, const std::string& key, const std::string& type,
                    const std::string& value) {
    const std::string command = std::string(AIRSTRAFE_PROGRAM) + " prefs --store '" + folder + "/" + name +
                                ".prefs' set " + key + " " + type + " " + value + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

struct BotResult {
    int exitCode = -1;
    nlohmann::json summary;  // null when the bot printed none
    std::string log;
};

inline BotResult finish(const BotRun& bot) {
    BotResult r;
    int status = 0;
    if (bot.pid > 0 && ::waitpid(bot.pid, &status, 0) == bot.pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.summary = nlohmann::json::parse(readFile(bot.out), nullptr, false);
    if (r.summary.is_discarded()) r.summary = nullptr;
    r.log = readFile(bot.err);
    return r;
}

inline int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace racetest
