// An acknowledged cloud save survives the server being killed outright: a
// real airstrafe-server process, SIGKILL right after the answers.
#include "platform/http/HttpClient.h"
#include "platform/prefs/IntArrayText.h"
#include "server/CloudSaveModule.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program serving `dataDir` on a free port; killed with SIGKILL when it goes.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& dataDir) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::string program = AIRSTRAFE_SERVER_PROGRAM;
            std::vector<std::string> args = {program, "--data", dataDir, "--http", "127.0.0.1:0"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
        char line[512];
        const std::string prefix = "airstrafe-server: listening on ";
        if (out_ && std::fgets(line, sizeof line, out_) && std::string(line).rfind(prefix, 0) == 0) {
            url_ = std::string(line).substr(prefix.size());
            while (!url_.empty() && (url_.back() == '\n' || url_.back() == '\r')) url_.pop_back();
        }
    }
    ~ServerProcess() {
        kill9();
        if (out_) std::fclose(out_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& url() const { return url_; }
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string url_;
};

std::string secretOf(const testutil::TempDir& data) {
    std::ifstream in(data.path() / "secrets.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str()).at(server::kCloudSaveSecretName).get<std::string>();
}

http::FormFields form(const std::string& secret, const std::string& action, const std::string& key) {
    return {{"secret-key", secret}, {"username", "ana"}, {"password", "g-4711"}, {"create-account", ""},
            {"action", action},     {"data-key", key}};
}

TEST(CloudSaveDurability, AnAcknowledgedSaveSurvivesKillNine) {
    testutil::TempDir data;
    const std::string inventory = prefs::encodeIntArray({1, 14, 22, 9, 0, 0});
    http::Client client;
    {
        ServerProcess server(data.path().string());
        ASSERT_FALSE(server.url().empty()) << "the server did not start";
        const std::string secret = secretOf(data);
        for (int round = 0; round < 20; ++round) {
            auto fields = form(secret, "save", "bpoints");
            fields.emplace_back("data-value", std::to_string(round));
            auto r = client.postForm(server.url() + server::kCloudSavePath, fields);
            ASSERT_TRUE(client.wait(*r, 20.0));
            ASSERT_EQ(r->status(), 200) << r->body();
        }
        auto fields = form(secret, "save", "knives_slotsID");
        fields.emplace_back("data-value", inventory);
        auto r = client.postForm(server.url() + server::kCloudSavePath, fields);
        ASSERT_TRUE(client.wait(*r, 20.0));
        ASSERT_EQ(r->status(), 200);
        server.kill9();  // right after the last answer
    }
    ServerProcess again(data.path().string());
    ASSERT_FALSE(again.url().empty());
    const std::string secret = secretOf(data);
    for (const auto& [key, expected] : {std::pair<std::string, std::string>{"bpoints", "19"}, {"knives_slotsID", inventory}}) {
        auto r = client.postForm(again.url() + server::kCloudSavePath, form(secret, "load", key));
        ASSERT_TRUE(client.wait(*r, 20.0));
        ASSERT_EQ(r->status(), 200) << r->body();
        EXPECT_EQ(nlohmann::json::parse(r->body()).at("value"), expected) << key;
    }
}

}  // namespace
