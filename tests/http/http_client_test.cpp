// The HTTP client against a real server on loopback, driven by the engine's
// frame poll as game code sees it.
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "server/HttpServer.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// Holds chosen answers back until the test releases them.
class Gate {
public:
    // The name is stored, not just signalled, so a handler that arrives after open() passes
    // straight through. All waiters are woken because each waits for its own name and a single
    // wake-up could reach the wrong one.
    void open(const std::string& name) {
        std::lock_guard lock(mutex_);
        opened_.insert(name);
        cv_.notify_all();
    }
    // Lets every present and later waiter through, whatever its name. Nothing sets the flag back.
    void openAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        cv_.notify_all();
    }
    // Blocks the calling server worker. The condition is checked again after each wake-up, so a
    // spurious one or the opening of another name sends it back to sleep.
    void waitFor(const std::string& name) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return all_ || opened_.count(name) > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::set<std::string> opened_;
    bool all_ = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server_.routes();
        r.get("/hello", [](const server::HttpRequest&, server::HttpResponse& res) {
            res.setHeader("X-Mixed-Case", "yes");
            res.text(200, "hello");
        });
        r.get("/echo-header", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, req.header("X-Token"));
        });
        r.post("/form", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, req.header("Content-Type") + "|" + req.param("name") + "|" + req.param("value"));
        });
        r.get("/teapot", [](const server::HttpRequest&, server::HttpResponse& res) {
            res.text(418, "short and stout");
        });
        r.addPrefix("GET", "/held/", [this](const server::HttpRequest& req, server::HttpResponse& res) {
            // "/held/" is six characters long, so "/held/never" waits for the name "never".
            const std::string name = req.path.substr(6);
            gate_.waitFor(name);
            res.text(200, name);
        });
        // Held answers block their worker: one each for the most held at once.
        server::ServerLimits limits;
        // The largest test holds six answers and opens the last one first. With fewer than six
        // workers, that last request could still be queued behind the blocked ones and the test
        // would never get its answer.
        limits.workerThreads = 8;
        server_.setLimits(limits);
        std::string error;
        // The routes are in place before the server starts. Port 0 takes whatever port is free,
        // and url() builds on the resulting base address.
        ASSERT_TRUE(server_.start("127.0.0.1", 0, error)) << error;
    }
    void TearDown() override {
        // Has to come before stop(): the time-out and cancel tests leave a handler waiting at the
        // gate, and its worker can't finish until the gate opens.
        gate_.openAll();
        server_.stop();
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    // Members are destroyed in reverse order, so the client goes before the engine that polls it,
    // and the gate outlives the server whose handlers use it.
    Gate gate_;
    server::HttpServer server_;
    engine::Engine engine_;
    http::Client client_{engine_};
};

TEST_F(HttpClientTest, GetDeliversStatusHeadersAndBodyInTheFramePoll) {
    auto request = client_.get(url("/hello"));
    EXPECT_FALSE(request->done()) << "nothing completes outside the poll";
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return request->done(); }));
    EXPECT_TRUE(request->ok());
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->body(), "hello");
    EXPECT_EQ(request->error(), "");
    // The server sent "X-Mixed-Case"; lookups ignore case in both directions.
    EXPECT_EQ(request->header("x-mixed-case"), "yes");
    EXPECT_EQ(request->header("X-MIXED-CASE"), "yes");
    EXPECT_TRUE(request->hasHeader("date"));
    // An absent header reads as an empty string, so only hasHeader() can tell it from one that was
    // sent empty.
    EXPECT_FALSE(request->hasHeader("X-Absent"));
    EXPECT_EQ(request->header("X-Absent"), "");
    EXPECT_EQ(request->bytesReceived(), 5u);
    EXPECT_EQ(request->bytesExpected(), 5) << "the announced length, for progress bars";
}

TEST_F(HttpClientTest, SendsRequestHeadersAndUrlEncodedForms) {
    http::Options options;
    options.headers = {{"X-Token", "abc"}};
    auto echo = client_.get(url("/echo-header"), options);
    // "&" and "=" separate form fields and "%" starts an escape. Sent unencoded, "a b&c=d" would
    // be split into two parameters.
    auto form = client_.postForm(url("/form"), {{"name", "a b&c=d"}, {"value", "ü:%"}});
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return echo->done() && form->done(); }));
    EXPECT_EQ(echo->body(), "abc");
    EXPECT_EQ(form->body(), "application/x-www-form-urlencoded|a b&c=d|ü:%");
}

TEST_F(HttpClientTest, ErrorStatusIsAResponseNotANetworkError) {
    auto request = client_.get(url("/teapot"));
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return request->done(); }));
    // ok() and responded() answer different questions: a 418 is not a success, but the server did
    // reply, so the body is kept and the error text stays empty.
    EXPECT_FALSE(request->ok());
    EXPECT_TRUE(request->responded());
    EXPECT_EQ(request->status(), 418);
    EXPECT_EQ(request->body(), "short and stout");
    EXPECT_EQ(request->error(), "");
}

TEST_F(HttpClientTest, NetworkFailuresCarryErrorText) {
    // Taken while the server still runs, because the address includes the port it was given. Once
    // stopped, nothing listens there and the connection is refused.
    const std::string downUrl = url("/hello");
    server_.stop();
    auto refused = client_.get(downUrl);
    // Only a web address is acceptable; a file path must fail like any network error and not read
    // the local disk. The next address lacks its closing bracket.
    auto badScheme = client_.get("file:///etc/passwd");
    auto malformed = client_.get("http://[::1");
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] {
        return refused->done() && badScheme->done() && malformed->done();
    }));
    for (const auto& r : {refused, badScheme, malformed}) {
        EXPECT_FALSE(r->ok()) << r->url();
        EXPECT_FALSE(r->responded()) << r->url();
        EXPECT_EQ(r->status(), 0) << r->url();
        EXPECT_FALSE(r->error().empty()) << r->url();
    }
}

TEST_F(HttpClientTest, TimeoutEndsARequestThatGetsNoAnswer) {
    http::Options options;
    options.timeoutSeconds = 0.3;
    // No test step opens "never", so only the client's own time-out can end this request. The
    // handler stays blocked until TearDown().
    auto request = client_.get(url("/held/never"), options);
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return request->done(); }));
    EXPECT_FALSE(request->ok());
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

TEST_F(HttpClientTest, ManyInFlightFinishInAnyOrder) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
    std::vector<http::RequestPtr> requests;
    for (const auto& n : names) requests.push_back(client_.get(url("/held/" + n)));
    EXPECT_EQ(client_.inFlight(), names.size());
    // Release them last to first; each finishes alone.
    for (std::size_t i = names.size(); i-- > 0;) {
        gate_.open(names[i]);
        ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return requests[i]->done(); }));
        EXPECT_EQ(requests[i]->body(), names[i]);
        // Requests before this one are still held, which shows that one finished answer doesn't
        // complete its neighbours.
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(requests[j]->done()) << names[j];
    }
    EXPECT_EQ(client_.inFlight(), 0u);
}

TEST_F(HttpClientTest, RoutinesWaitForTheRequest) {
    struct Fetcher : engine::Component {
        std::string result;
        // The address is taken by value because the routine outlives the statement that starts it.
        // A reference to the temporary made by url() would dangle once that statement ended.
        engine::Routine fetch(std::string u) {
            auto request = http::Client::current()->get(u);
            co_await http::untilDone(request);
            result = request->body();
        }
    };
    auto& fetcher = engine_.createObject("fetcher").addComponent<Fetcher>();
    fetcher.startRoutine(fetcher.fetch(url("/hello")));
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return !fetcher.result.empty(); }));
    EXPECT_EQ(fetcher.result, "hello");
}

TEST_F(HttpClientTest, StoppingCancelsWhatIsInFlightAndDetachesThePoll) {
    http::RequestPtr pending;
    {
        http::Client inner(engine_);
        EXPECT_EQ(http::Client::current(), &inner);
        // Nothing opens "cancel", so the request is still waiting when the inner client is
        // destroyed at the end of the block.
        pending = inner.get(url("/held/cancel"));
        engine_.runFrame(1.0 / 60.0);
    }
    // Clients nest: the newest is the current one, and destroying it brings back the one before.
    EXPECT_EQ(http::Client::current(), &client_);
    // No frame runs between the destruction and this check, so the destructor itself completes the
    // request. The shared pointer keeps the result readable after the client has gone.
    EXPECT_TRUE(pending->done());
    EXPECT_EQ(pending->error(), "cancelled");
    engine_.runFrames(3);  // the gone client's poll is not called
}

}  // namespace
