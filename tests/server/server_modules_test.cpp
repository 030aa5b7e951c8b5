// The server modules over real HTTP on loopback.
#include "platform/http/HttpClient.h"
#include "server/DefaultConfig.h"
#include "server/EmbeddedServer.h"
#include "server/HttpDate.h"
#include "tests/common/FileText.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Checks the configuration file, health and date answers of the assembled server with a real HTTP
// client. A fetch starts a request, waits up to 20 s for it to finish and hands it back, so that a
// test can read its status, headers and body; finishing does not mean that the server answered.
// The fixture gives each test its own server and client, and tests change the configuration on
// disk between fetches to see what is served next. The embedded server is started and stopped by
// its own test.
http::RequestPtr fetch(http::Client& client, const std::string& url) {
    auto request = client.get(url);
    EXPECT_TRUE(client.wait(*request, 20.0)) << url;
    return request;
}

using testutil::readFile;

TEST(HttpDate, IsImfFixdateInEnglishAndGmt) {
    // The day is padded to two digits, and time zero is a date like any other, not a missing one.
    EXPECT_EQ(server::imfFixdate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(server::imfFixdate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

// Members are destroyed in reverse order, so the client goes before the server it talks to.
class Modules : public ::testing::Test {
protected:
    testutil::TestServer server_;
    http::Client client_;
};

TEST_F(Modules, SeedsAndServesTheShippedConfiguration) {
    // Nothing wrote this file but the server's start, so equality here proves the seeding, and the
    // fetch below proves the serving.
    EXPECT_EQ(readFile(server_.configFile()), server::defaultConfiguration());
    auto r = fetch(client_, server_.configUrl());
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->body(), server::defaultConfiguration());
    EXPECT_NE(r->header("content-type").find("text/plain"), std::string::npos);
}

TEST_F(Modules, ServesAReplacedFileWithoutRestartAndNeverReseedsIt) {
    server_.replaceConfig("A:B\n1:2");
    EXPECT_EQ(fetch(client_, server_.configUrl())->body(), "A:B\n1:2");
    // An empty file is a valid configuration: 200 with an empty body, unlike the 404 for a missing
    // one.
    server_.replaceConfig("");
    auto empty = fetch(client_, server_.configUrl());
    EXPECT_EQ(empty->status(), 200);
    EXPECT_EQ(empty->body(), "");

    // The restart must go by whether the file exists, not by its size, or the empty file would be
    // seeded again.
    server_.stop();
    server_.start();
    EXPECT_EQ(readFile(server_.configFile()), "") << "the operator's file stays, even empty";
}

TEST_F(Modules, AMissingFileIsNotFound) {
    // Removed while the server runs: the built-in defaults are not served in its place.
    std::filesystem::remove(server_.configFile());
    EXPECT_EQ(fetch(client_, server_.configUrl())->status(), 404);
}

// A link could serve any file of the machine (/etc/passwd, say).
TEST_F(Modules, AConfigurationThatIsASymbolicLinkIsRefusedAndSaidWhy) {
    const auto secret = server_.dataDir() / "not-for-players.txt";
    std::ofstream(secret) << "private";
    std::filesystem::remove(server_.configFile());
    // The target lies in the data folder itself, so the refusal is for being a link and not for
    // where it leads.
    std::filesystem::create_symlink(secret, server_.configFile());
    engine::log::Capture log;
    auto linked = fetch(client_, server_.configUrl());
    EXPECT_EQ(linked->status(), 404);
    EXPECT_EQ(linked->body().find("private"), std::string::npos);
    EXPECT_TRUE(log.contains("is a symbolic link")) << log.text();

    // remove() takes away the link and leaves its target, so the new configuration is a real file.
    std::filesystem::remove(server_.configFile());
    server_.replaceConfig("A:B\n1:2");
    EXPECT_EQ(fetch(client_, server_.configUrl())->body(), "A:B\n1:2") << "a real file again is served";
}

TEST_F(Modules, OnlyTheExactConfigurationPathServesIt) {
    // The X stands where the dot belongs, which would match if the path were taken as a pattern
    // with an unescaped dot.
    for (const char* path : {"/configurations/configsXbcf", "/configurations/configs.bcf/", "/configurations/"})
        EXPECT_EQ(fetch(client_, server_.url(path))->status(), 404) << path;
}

TEST_F(Modules, EveryAnswerCarriesTheDate) {
    // Checks the form only, not the time, and regex_match wants the whole value to fit. The paths
    // cover a module's answer, a file and a 404.
    const std::regex imf(R"(\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT)");
    for (const char* path : {"/health", "/configurations/configs.bcf", "/no/such/path"}) {
        auto r = fetch(client_, server_.url(path));
        EXPECT_TRUE(std::regex_match(r->header("Date"), imf)) << path << ": " << r->header("Date");
    }
    auto health = fetch(client_, server_.url("/health"));
    EXPECT_EQ(health->status(), 200);
    EXPECT_EQ(health->body(), "{\"status\":\"ok\"}\n");
    // POST to a GET-only path: the path exists, the method does not.
    auto post = client_.postForm(server_.url("/health"), {{"a", "b"}});
    ASSERT_TRUE(client_.wait(*post, 20.0));
    EXPECT_EQ(post->status(), 405);
    EXPECT_TRUE(post->hasHeader("date"));
}

TEST_F(Modules, ASecondServerCannotTakeTheSamePort) {
    server::ServerModules second;
    server::ServerOptions options;
    // Both servers share the folder as well as the port, yet the start must fail on listening and
    // say so in its error.
    options.dataDir = server_.dataDir().string();
    options.port = server_.modules().port();
    std::string error;
    EXPECT_FALSE(second.start(options, error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
    EXPECT_EQ(fetch(client_, server_.url("/health"))->status(), 200) << "the first keeps serving";
}

TEST(EmbeddedServer, ServesOnAFreeLoopbackPortUntilStopped) {
    testutil::TempFolder data;
    server::EmbeddedServer embedded;
    std::string error;
    ASSERT_TRUE(embedded.start(data.path().string(), error)) << error;
    // rfind with position 0 can match only at the start, so 0 means that the URL begins with this
    // text.
    EXPECT_EQ(embedded.configUrl().rfind("http://127.0.0.1:", 0), 0u) << embedded.configUrl();
    EXPECT_TRUE(embedded.configUrl().ends_with("configurations/configs.bcf"));
    http::Client client;
    EXPECT_EQ(fetch(client, embedded.configUrl())->body(), server::defaultConfiguration());
    // Copied while the server runs, so the last fetch does not depend on what configUrl() gives
    // after stop().
    const std::string url = embedded.configUrl();
    embedded.stop();
    EXPECT_FALSE(embedded.running());
    // The request still finishes, which fetch() checks, but without any HTTP answer.
    EXPECT_FALSE(fetch(client, url)->responded());
}

}  // namespace
