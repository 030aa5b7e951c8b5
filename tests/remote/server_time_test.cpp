// The continuous server-time poll against the real server on loopback.
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

using remote::ExcelParser;

namespace {

const std::regex kImfFixdate(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)");

class ServerTime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        prefs::installStore(prefs::PreferenceStore::open(""));
        core::reloadSettings();
        Globals::haveInternet = false;
        core::settings().services.timeSourceUrl = server_.url("/health");
    }
    testutil::TestServer server_;
    engine::Engine engine_;
    http::Client client_{engine_};
};

TEST_F(ServerTime, ErrorUntilTheFirstAnswerThenTheDateHeader) {
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    EXPECT_EQ(reader.GetServTime(), "error");
    engine_.runFrame(1.0 / 60.0);
    EXPECT_TRUE(reader.timestate) << "the first request leaves on the first frame";
    EXPECT_EQ(reader.GetServTime(), "error");
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
    EXPECT_TRUE(std::regex_match(reader.GetServTime(), kImfFixdate)) << reader.GetServTime();
}

TEST_F(ServerTime, AFailedRequestClearsTheTimeUntilTheNextSuccess) {
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
    server_.stop();
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() == "error"; }));

    server_.start();
    reader.timeUrl = server_.url("/health");  // a new free port
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
}

TEST_F(ServerTime, PollsAgainOnceTheLastRequestHasEnded) {
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    int requests = 0;
    bool wasPending = false;
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] {
        if (reader.timestate && !wasPending) ++requests;
        wasPending = reader.timestate;
        return requests >= 3;
    }));
}

// A port that accepts connections and never answers: a time request to it
// stays pending.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(ServerTime, ARequestPendingOver3SecondsGetsCompany) {
    SilentPort silent;
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    reader.timeUrl = silent.url();
    engine_.runFrame(1.0 / 60.0);
    EXPECT_EQ(client_.inFlight(), 1u);
    // Frame time drives the patience, so long frames stand in for waiting.
    engine_.runFrame(2.9);
    EXPECT_EQ(client_.inFlight(), 1u) << "still within 3 s";
    engine_.runFrame(0.2);
    EXPECT_EQ(client_.inFlight(), 2u) << "over 3 s: a second request, the first still pending";
    EXPECT_EQ(reader.connectlosttimer, 0.0f);
    EXPECT_EQ(reader.GetServTime(), "error");
}

}  // namespace
