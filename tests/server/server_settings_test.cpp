// <data>/server-settings.json: what an operator may write there, and the
// clear error for what they may not.
#include "server/HttpLimits.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Writes a settings text into a temporary folder and loads it into a ServerLimits that starts with
// the defaults, then checks the result, the error text and the fields. The tests cover a missing
// file, a section for something else, a partial "http" section and a table of mistakes. A fresh
// folder per test means that no file exists until load() writes one.
class ServerSettings : public ::testing::Test {
protected:
    bool load(const std::string& text, server::ServerLimits& limits, std::string& error) {
        // The unnamed stream is closed at the end of the statement; otherwise the loader could
        // read a file whose text is still in the buffer.
        std::ofstream(file()) << text;
        return server::loadServerLimits(file(), limits, error);
    }
    std::filesystem::path file() const { return dir_.path() / server::kServerSettingsFile; }
    testutil::TempDir dir_;
};

TEST_F(ServerSettings, AMissingFileOrSectionKeepsTheDefaults) {
    server::ServerLimits limits;
    std::string error;
    // Calls the loader directly, since load() would create the file whose absence is tested here.
    EXPECT_TRUE(server::loadServerLimits(file(), limits, error)) << error;
    EXPECT_TRUE(load(R"({"rooms": {"port": 1}})", limits, error)) << "other services' sections are theirs";
    EXPECT_EQ(limits.maxConnections, server::ServerLimits{}.maxConnections);
    EXPECT_EQ(server::ServerLimits{}.check(), "") << "the defaults are valid";
}

TEST_F(ServerSettings, KeysGivenReplaceTheirDefaultOnly) {
    server::ServerLimits limits;
    std::string error;
    // Seconds may have a fraction, as 2.5 here; the mistakes below show that a count of
    // connections may not.
    ASSERT_TRUE(load(R"({"http": {"max_connections": 10, "idle_timeout_seconds": 2.5,
                                  "max_header_bytes": 16384, "io_threads": 3}})",
                     limits, error))
        << error;
    EXPECT_EQ(limits.maxConnections, 10);
    EXPECT_DOUBLE_EQ(limits.idleTimeoutSeconds, 2.5);
    EXPECT_EQ(limits.maxHeaderBytes, 16384u);
    EXPECT_EQ(limits.resolvedIoThreads(), 3);
    EXPECT_EQ(limits.maxHeaderCount, server::ServerLimits{}.maxHeaderCount);
}

TEST_F(ServerSettings, MistakesAreClearErrorsAndChangeNothing) {
    // Each text is paired with a part of the error it must give. The last case breaks a rule
    // between two keys: 9000 target bytes are not below 8192 header bytes.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"http\": {", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"http": 5})", "\"http\" must be an object"},
        {R"({"http": {"max_conections": 5}})", "unknown setting \"http.max_conections\""},
        {R"({"http": {"max_connections": "5"}})", "\"http.max_connections\" must be a number"},
        {R"({"http": {"max_connections": 0}})", "\"max_connections\" must be from 1"},
        {R"({"http": {"max_connections": 2.5}})", "a whole number"},
        {R"({"http": {"request_timeout_seconds": -1}})", "\"request_timeout_seconds\" must be from"},
        {R"({"http": {"max_target_bytes": 9000, "max_header_bytes": 8192}})", "must be below"},
    };
    for (const auto& c : cases) {
        // New for each case, so a value set by one mistake cannot pass unnoticed into the next.
        server::ServerLimits limits;
        std::string error;
        EXPECT_FALSE(load(c.text, limits, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find(file().string()), std::string::npos) << "names the file: " << error;
        EXPECT_EQ(limits.maxConnections, server::ServerLimits{}.maxConnections) << c.text;
    }
}

}  // namespace
