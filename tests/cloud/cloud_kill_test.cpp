// An acknowledged cloud save survives the server being killed outright: a
// real airstrafe-server process, SIGKILL right after the answers.
#include "platform/http/HttpClient.h"
#include "platform/prefs/IntArrayText.h"
#include "server/CloudSaveModule.h"
#include "tests/common/ServerProcess.h"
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
struct ServerProcess : testutil::ServerProcess {
    explicit ServerProcess(const std::string& dataDir)
        : testutil::ServerProcess(AIRSTRAFE_SERVER_PROGRAM, {"--data", dataDir, "--http", "127.0.0.1:0"}) {}
    void kill9() { stop(SIGKILL); }
};

// Reads the cloud-save secret from secrets.json in the data folder, which a fresh folder lacks
// until a server has run there. So call it after the server's url has come back non-empty; with no
// file the text is empty and json::parse throws.
std::string secretOf(const testutil::TempDir& data) {
    std::ifstream in(data.path() / "secrets.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str()).at(server::kCloudSaveSecretName).get<std::string>();
}

// The fields that a save and a load share. A save appends data-value to the result, while a load
// posts it as it is.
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
        // Each round overwrites the same key and waits for its 200 before the next begins, so the
        // last acknowledged value is "19", the one expected after the restart.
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
        // SIGKILL cannot be caught, so no shutdown code of the server gets to run. Whatever the
        // second process finds must have been written by the time the 200 was sent.
        server.kill9();  // right after the last answer
    }
    // Same folder, new process. Port 0 lets the system pick a port again, so the requests below
    // must use again.url() and not the old address.
    ServerProcess again(data.path().string());
    ASSERT_FALSE(again.url().empty());
    const std::string secret = secretOf(data);
    // The first element spells out its pair type so that the bare braces after it can convert to
    // the same type.
    for (const auto& [key, expected] : {std::pair<std::string, std::string>{"bpoints", "19"}, {"knives_slotsID", inventory}}) {
        auto r = client.postForm(again.url() + server::kCloudSavePath, form(secret, "load", key));
        ASSERT_TRUE(client.wait(*r, 20.0));
        ASSERT_EQ(r->status(), 200) << r->body();
        EXPECT_EQ(nlohmann::json::parse(r->body()).at("value"), expected) << key;
    }
}

}  // namespace
