// The airstrafe-server program as an operator runs it.
#include "platform/http/HttpClient.h"
#include "tests/server/RawHttpClient.h"
#include "tests/common/ServerProcess.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program as an operator runs it: the test reads every line itself.
struct ServerProcess : testutil::ServerProcess {
    explicit ServerProcess(std::vector<std::string> args, bool withStderr = false)
        : testutil::ServerProcess(AIRSTRAFE_SERVER_PROGRAM, std::move(args),
                                  testutil::ServerStart::linesForTheTest(withStderr)) {}
};

// Spawns the server program for each test and checks its exit code: 0 after a signal or --help, 2
// for a bad address or settings file. The tests that talk to it pass port 0, so the system picks a
// free port, and the printed address is the way to learn it; that line must be read before a
// client can connect. The fixture holds nothing and just carries the signal number as its
// parameter.
class ServerProgram : public ::testing::TestWithParam<int> {};

TEST_P(ServerProgram, PrintsItsPortServesAndStopsCleanlyOnTheSignal) {
    testutil::TempFolder data;
    ServerProcess server({"--data", data.path().string(), "--http", "127.0.0.1:0"});
    const std::string line = server.readLine();
    const std::string prefix = "airstrafe-server: listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // std::stoi stops at the first character that is no digit, so the newline that readLine keeps
    // does no harm.
    const int port = std::stoi(line.substr(prefix.size()));
    EXPECT_GT(port, 0);

    http::Client client;
    auto health = client.get("http://127.0.0.1:" + std::to_string(port) + "/health");
    ASSERT_TRUE(client.wait(*health, 20.0));
    EXPECT_EQ(health->status(), 200);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "configurations" / "configs.bcf"));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "server.sqlite3"));

    // The parameter is SIGINT or SIGTERM; both must lead to the same last line and exit code.
    server.signal(GetParam());
    EXPECT_EQ(server.readLine(), "airstrafe-server: stopped\n");
    EXPECT_EQ(server.wait(), 0);
}

// SIGTERM with 20 clients open once hung until they left.
TEST(ServerProgramStop, SigtermIsPromptWithIdleAndSlowClientsOpen) {
    testutil::TempFolder data;
    ServerProcess server({"--data", data.path().string(), "--http", "127.0.0.1:0"});
    const std::string line = server.readLine();
    // The last colon is the one before the port, past those of "http:" and the log prefix.
    const auto colon = line.rfind(':');
    ASSERT_NE(colon, std::string::npos) << line;
    const int port = std::stoi(line.substr(colon + 1));
    std::vector<std::unique_ptr<testutil::RawHttpClient>> clients;
    for (int i = 0; i < 20; ++i) {
        // Two clients per turn: the first sends nothing, the second stops inside a header name.
        // That makes 20 idle and 20 slow ones, 40 in all, which stay open until the test returns,
        // so the server cannot stop by outwaiting them.
        clients.push_back(std::make_unique<testutil::RawHttpClient>(port));
        clients.push_back(std::make_unique<testutil::RawHttpClient>(port));
        clients.back()->send("GET /health HTTP/1.1\r\nHo");
    }
    testutil::RawHttpClient probe(port);
    probe.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(probe.read().status, 200) << "every client is connected";
    server.signal(SIGTERM);
    EXPECT_EQ(server.readLine(), "airstrafe-server: stopped\n");
    EXPECT_EQ(server.wait(), 0);
}

TEST(ServerProgramSettings, AMalformedSettingsFileStopsTheStartWithItsName) {
    testutil::TempFolder data;
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // server starts.
    std::ofstream(data.path() / "server-settings.json") << R"({"http": {"max_connections": "many"}})";
    ServerProcess server({"--data", data.path().string(), "--http", "127.0.0.1:0"}, true);
    const std::string text = server.readAll();
    EXPECT_NE(text.find("server-settings.json: \"http.max_connections\" must be a number"), std::string::npos)
        << text;
    EXPECT_EQ(server.wait(), 2);
}

// --settings names the file (the package's is in /etc): it is the one read,
// one that is missing stops the start, and the shipped default starts.
TEST(ServerProgramSettings, TheFileNamedBySettingsIsTheOneRead) {
    testutil::TempFolder data, etc;
    const auto named = etc.path() / "server-settings.json";
    std::ofstream(named) << R"({"metrics": {"access": "sometimes"}})";
    ServerProcess bad({"--data", data.path().string(), "--http", "127.0.0.1:0", "--settings", named.string()},
                      true);
    const std::string text = bad.readAll();
    EXPECT_NE(text.find(named.string() + ": \"metrics.access\""), std::string::npos) << text;
    EXPECT_NE(bad.wait(), 0);

    ServerProcess missing({"--data", data.path().string(), "--http", "127.0.0.1:0", "--settings",
                           (etc.path() / "none.json").string()},
                          true);
    EXPECT_NE(missing.readAll().find("no such file"), std::string::npos);
    EXPECT_EQ(missing.wait(), 2);

    ServerProcess shipped({"--data", data.path().string(), "--http", "127.0.0.1:0", "--settings",
                           AIRSTRAFE_SOURCE_DIR "/packaging/server/server-settings.json"});
    EXPECT_EQ(shipped.readLine().rfind("airstrafe-server: listening on http://127.0.0.1:", 0), 0u);
    shipped.signal(SIGTERM);
    EXPECT_EQ(shipped.readLine(), "airstrafe-server: stopped\n");
    EXPECT_EQ(shipped.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerProgram, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& param) { return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM"); });

TEST(ServerProgramArguments, HelpAndBadAddresses) {
    ServerProcess help({"--help"});
    const std::string text = help.readAll();
    EXPECT_NE(text.find("--data"), std::string::npos);
    EXPECT_NE(text.find("--http"), std::string::npos);
    EXPECT_NE(text.find("--max-connections"), std::string::npos);
    EXPECT_EQ(help.wait(), 0);

    // In turn: no port, a port above 65535, a port that is no number, and no host. No signal is
    // sent, so the program has to end by itself.
    for (const char* bad : {"localhost", "127.0.0.1:99999", "127.0.0.1:port", ":80"}) {
        ServerProcess server({"--http", bad, "--data", "/nonexistent-but-unused"});
        EXPECT_EQ(server.wait(), 2) << bad;
    }
}

}  // namespace
