// The server clock against the real server on loopback: one request per
// interval, the date advanced in between, retries with a back-off.
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "remote/ServerClock.h"
#include "server/HttpServer.h"
#include "tests/server/TestServer.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <thread>

using remote::ExcelParser;

namespace {

// Checks the form of the date alone, as in "Sun, 06 Nov 1994 08:49:37 GMT", not whether the
// weekday fits the day.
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
    testutil::GlobalsGuard globals_;
    testutil::TestServer server_;
    engine::Engine engine_;
    http::Client client_{engine_};
};

TEST_F(ServerTime, ErrorUntilTheFirstAnswerThenTheDateHeader) {
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    EXPECT_EQ(reader.GetServTime(), "error");
    engine_.runFrame(1.0 / 60.0);
    // timestate is true while a request is in flight. The time itself still reads "error", because
    // it changes with the answer and not with the sending.
    EXPECT_TRUE(reader.timestate) << "the first request leaves on the first frame";
    EXPECT_EQ(reader.GetServTime(), "error");
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
    EXPECT_TRUE(std::regex_match(reader.GetServTime(), kImfFixdate)) << reader.GetServTime();
}

TEST_F(ServerTime, AFailedRequestClearsTheTimeUntilTheNextSuccess) {
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    reader.timeRefreshSeconds = 0.2;  // notice the outage quickly
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
    server_.stop();
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() == "error"; }));

    server_.start();
    reader.timeUrl = server_.url("/health");  // a new free port
    // The retry after the failure comes within a second.
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.GetServTime() != "error"; }));
}

// A port that accepts connections and never answers: a time request to it
// stays pending.
class SilentPort {
public:
    // Port 0 lets the kernel pick a free port, so getsockname has to run after bind to learn it.
    // Connections complete from the listen queue although nothing accepts them.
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
    // A copy would close the same descriptor a second time.
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(ServerTime, APendingRequestGetsNoCompany) {
    SilentPort silent;
    auto& reader = engine_.createObject("configs").addComponent<ExcelParser>();
    reader.timeUrl = silent.url();
    engine_.runFrame(1.0 / 60.0);
    EXPECT_EQ(client_.inFlight(), 1u);
    // Five seconds pass in one frame, and the count must stay at 1: a request without an answer
    // blocks a new one instead of piling up.
    engine_.runFrame(5.0);
    EXPECT_EQ(client_.inFlight(), 1u) << "one request at a time; it ends by its own time-out";
    EXPECT_EQ(reader.GetServTime(), "error");
}

// A fake monotonic clock and a time source that answers from a fake server
// clock, so minutes of play run in a moment and every request is counted.
class ClockedSource : public ::testing::Test {
protected:
    void SetUp() override {
        prefs::installStore(prefs::PreferenceStore::open(""));
        core::reloadSettings();
        Globals::haveInternet = false;
        // The handler runs on a server thread while the test thread runs frames, which is why the
        // counter and the fake time are atomic.
        http_.routes().get("/time", [this](const server::HttpRequest&, server::HttpResponse& res) {
            ++requests_;
            res.setHeader("Date", remote::formatImfFixdate(serverEpoch()));
            res.text(200, "");
        });
        std::string error;
        ASSERT_TRUE(http_.start("127.0.0.1", 0, error)) << error;
    }

    // Whole seconds only: at 2500000000 fake nanoseconds the division gives 2, so the server's
    // clock reads kServerStart + 2. The reader's monotonic clock uses the same counter, so the two
    // cannot drift apart.
    std::int64_t serverEpoch() const { return kServerStart + fakeNanos_.load() / 1000000000; }
    remote::ServerClock::TimePoint fakeNow() const {
        return remote::ServerClock::TimePoint(std::chrono::nanoseconds(fakeNanos_.load()));
    }
    ExcelParser& reader(const std::string& timeUrl) {
        auto& r = engine_.createObject("configs").addComponent<ExcelParser>();
        r.timeUrl = timeUrl;
        r.monotonicNow = [this] { return fakeNow(); };
        return r;
    }
    // One 60 Hz frame of fake time; a request in flight is waited for in real
    // time with the fake clock held, as if the network were instant.
    void frame(ExcelParser& r) {
        fakeNanos_ += 1000000000LL / 60;
        engine_.runFrame(1.0 / 60.0);
        // Zero-length frames let the answer be handled without moving time. The 5000 tries of at
        // least 1 ms each bound the wait if no answer comes.
        for (int i = 0; r.timestate && i < 5000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine_.runFrame(0.0);
        }
    }

    static constexpr std::int64_t kServerStart = 1798000000;  // a December 2026 date
    std::atomic<std::int64_t> fakeNanos_{0};
    std::atomic<int> requests_{0};
    testutil::GlobalsGuard globals_;
    // Declared after the counters its handler uses, so it is destroyed before them; the engine and
    // the client go before it.
    server::HttpServer http_;
    engine::Engine engine_;
    http::Client client_{engine_};
};

TEST_F(ClockedSource, AskedOncePerIntervalAndAdvancedBetweenAnswers) {
    auto& r = reader(http_.baseUrl() + "/time");
    const int minutes = 5;
    for (int f = 0; f < minutes * 60 * 60; ++f) {
        frame(r);
        ASSERT_NE(r.GetServTime(), "error") << "frame " << f;
        const auto shown = remote::parseImfFixdate(r.GetServTime());
        ASSERT_TRUE(shown) << r.GetServTime();
        // One second of difference is allowed because both times are cut to whole seconds,
        // possibly at different moments.
        ASSERT_LE(std::llabs(*shown - serverEpoch()), 1) << "frame " << f << ": " << r.GetServTime();
    }
    // The first request, then one per minute.
    EXPECT_LE(requests_.load(), minutes + 1);
    // A frame is 16666666 ns, rounded down, so 18000 frames end 12 microseconds short of 300 s.
    // Requests near 0, 60, 120, 180 and 240 s make five, and the upper bound leaves room for a
    // sixth.
    EXPECT_GE(requests_.load(), minutes);
}

TEST_F(ClockedSource, AFailureRetriesSoonerWithADoublingBackOffThenRecovers) {
    const std::string live = http_.baseUrl() + "/time";
    http_.stop();  // refused from now on
    auto& r = reader(live);
    int attempts = 0;
    bool wasPending = false;
    // The waits add up as 1, 2, 4, 8, 16 and then 30 s twice, so a ninth attempt would come at 121
    // s, just after this loop ends.
    for (int f = 0; f < 120 * 60; ++f) {  // two minutes
        fakeNanos_ += 1000000000LL / 60;
        engine_.runFrame(1.0 / 60.0);
        for (int i = 0; r.timestate && i < 5000; ++i) {
            // Counts a pending request once, however many rounds it stays pending. The flag is
            // cleared after the wait, so the next request counts anew. This is why the loop does
            // not use frame().
            if (!wasPending) ++attempts;
            wasPending = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine_.runFrame(0.0);
        }
        wasPending = false;
        ASSERT_EQ(r.GetServTime(), "error");
    }
    // Attempts at 0, 1, 3, 7, 15, 31, 61 and 91 s: 1 s doubling to a 30 s cap.
    EXPECT_EQ(attempts, 8);

    std::string error;
    ASSERT_TRUE(http_.start("127.0.0.1", 0, error)) << error;
    r.timeUrl = http_.baseUrl() + "/time";
    // 31 s of frames exceed the longest wait of 30 s, so at least one retry falls inside the loop,
    // which stops at the first success.
    for (int f = 0; f < 31 * 60 && r.GetServTime() == "error"; ++f) frame(r);
    EXPECT_NE(r.GetServTime(), "error") << "the next retry, at most 30 s later, succeeds";
}

TEST(ImfFixdate, ParsesWhatItFormatsAndRefusesOtherTexts) {
    EXPECT_EQ(remote::formatImfFixdate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(remote::parseImfFixdate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The texts fail for different reasons: nothing at all, a zone other than GMT, the older
    // long-weekday form, an unknown month and a day that is not two digits.
    for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37 UTC", "Sunday, 06-Nov-94 08:49:37 GMT",
                            "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 6x Nov 1994 08:49:37 GMT"})
        EXPECT_FALSE(remote::parseImfFixdate(bad)) << bad;
}

}  // namespace
