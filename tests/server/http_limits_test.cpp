// The HTTP transport against hostile and careless clients, over raw
// loopback sockets: every limit answered as HTTP has it, slow and idle
// clients never keep others from being served, pipelined requests answered
// in order, and stop() prompt whatever the clients do.
#include "platform/engine/Log.h"
#include "server/HealthModule.h"
#include "server/HttpServer.h"
#include "tests/server/RawHttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using testutil::RawHttpClient;

// Drives a real server through raw loopback sockets, so that requests can be malformed, cut short,
// pipelined or dripped byte by byte. Most tests start the fixture's server with the limits they
// need, send text through one or more clients, and check the status, the headers and whether the
// server closes the connection. The limits have to be in place before the server starts, so a test
// sets them once. A plain health check on a fresh connection often ends or interrupts the abuse,
// to show that other clients are still served.
constexpr std::size_t kEchoMaxBody = 1024;

class HttpLimits : public ::testing::Test {
protected:
    void start(server::ServerLimits limits = {}) {
        addHealthRoute(server_);
        server_.routes().post("/echo", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, req.body);
        }, server::RouteOptions{.maxBody = kEchoMaxBody});
        // On a worker, and slower than the requests around it.
        server_.routes().get("/slow", [](const server::HttpRequest&, server::HttpResponse& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            res.text(200, "slow");
        });
        // Answered on the network thread when its answer is "kept", else
        // by the handler on a worker.
        server::RouteOptions kept;
        kept.maxBody = 4;
        kept.fast = [](const server::HttpRequest& req, server::HttpResponse& res) {
            if (req.param("kept") == "boom") throw std::runtime_error("fast handler failed");
            if (req.param("kept") != "1") return false;
            res.text(200, "kept");
            return true;
        };
        server_.routes().post("/kept", [](const server::HttpRequest&, server::HttpResponse& res) {
            res.text(200, "handler");
        }, kept);
        // Its header check decides from memory for a "Pass" of yes or no and
        // leaves any other to the check on a worker, which lets "maybe" in.
        server::RouteOptions checked;
        checked.admit = [](const server::HttpRequest& req, server::HttpResponse& res) {
            if (req.header("Pass") == "maybe") return true;
            res.text(401, "refused on a worker\n");
            return false;
        };
        checked.admitFast = [](const server::HttpRequest& req,
                               server::HttpResponse& res) -> std::optional<bool> {
            if (req.header("Pass") == "yes") return true;
            if (req.header("Pass") != "no") return std::nullopt;
            res.text(401, "refused at once\n");
            return false;
        };
        server_.routes().post("/checked", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, req.body);
        }, checked);
        server_.setLimits(limits);
        std::string error;
        ASSERT_TRUE(server_.start("127.0.0.1", 0, error)) << error;
    }
    int port() const { return server_.port(); }

    // A health check on a fresh connection.
    int health() {
        // A new connection each time, so a 200 shows that the server still accepts clients and not
        // merely that it serves old ones.
        RawHttpClient c(port());
        c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
        return c.read().status;
    }

    server::HttpServer server_;
};

struct Probe {
    const char* name;
    std::string request;
    int status;
};

// The Host line comes on top of the count: manyHeaders(2, 3) gives Host, "X-0: vvv" and "X-1:
// vvv", three fields in all. The names differ, so no field repeats another.
std::string manyHeaders(int count, std::size_t valueBytes) {
    std::string text = "GET /health HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    return text + "\r\n";
}

TEST_F(HttpLimits, EachRefusalIsAnsweredAsHttpHasItAndEndsTheConnection) {
    start();
    const server::ServerLimits defaults;
    // The oversized requests are built from the default limits, the same ones start() uses here,
    // so they follow if a default changes. In the chunked case each chunk is 0x300 = 768 bytes:
    // the first fits under 1024, and the second brings the body to 1536.
    const Probe probes[] = {
        {"target too long", "GET /" + std::string(defaults.maxTargetBytes + 1, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"too many headers", manyHeaders(defaults.maxHeaderCount + 1, 1), 431},
        {"header bytes", manyHeaders(1, defaults.maxHeaderBytes), 431},
        {"Content-Length above the route's",
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n", 413},
        {"chunked body above the route's",
         "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n300\r\n" + std::string(0x300, 'a') +
             "\r\n300\r\n" + std::string(0x300, 'b') + "\r\n0\r\n\r\n",
         413},
        {"a body where no route takes one", "POST /nowhere HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 404},
        {"a body for a method the path lacks", "POST /health HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"no request line", "GARBAGE\r\n\r\n", 400},
        {"a space in the target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"not a path", "GET health HTTP/1.1\r\n\r\n", 400},
        {"unknown version", "GET /health HTTP/3.0\r\n\r\n", 400},
        {"bad Content-Length", "POST /echo HTTP/1.1\r\nContent-Length: 12ab\r\n\r\n", 400},
        {"two Content-Lengths", "POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"bad chunk size", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
    };
    // Each probe needs its own connection, because a refusal ends the one it came on. What follows
    // a bad request cannot be told apart reliably, hence "Connection: close" and a real close are
    // both checked.
    for (const Probe& p : probes) {
        RawHttpClient c(port());
        c.send(p.request);
        const auto answer = c.read();
        EXPECT_EQ(answer.status, p.status) << p.name << "\n" << answer.head;
        EXPECT_NE(answer.header("Date"), "") << p.name;
        EXPECT_EQ(answer.header("Connection"), "close") << p.name;
        EXPECT_TRUE(c.closedByServer()) << p.name;
    }
    EXPECT_EQ(health(), 200);
}

// The probes: an endless header section and an endless body are
// cut off after what the limits allow, however much the client would send.
TEST_F(HttpLimits, EndlessHeadersAndBodiesAreCutOffEarly) {
    start();
    // Each flood is an opening that is valid so far and a unit to repeat. The chunk size 3e8 is
    // hexadecimal for 1000, matching its data, so the chunks are well formed and only their sum
    // breaks the cap.
    struct Flood {
        const char* name;
        std::string start;
        std::string unit;  // repeated for up to 4 MB
        int status;
    } floods[] = {
        {"1 kB headers without end", "GET /health HTTP/1.1\r\n", "X-Pad: " + std::string(1016, 'p') + "\r\n", 431},
        {"chunks without end", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "3e8\r\n" + std::string(1000, 'b') + "\r\n", 413},
        {"a body past its Content-Length cap", "POST /echo HTTP/1.1\r\nContent-Length: 4000000\r\n\r\n",
         std::string(1000, 'b'), 413},
    };
    for (const auto& f : floods) {
        RawHttpClient c(port());
        ASSERT_TRUE(c.send(f.start)) << f.name;
        // 1 MB would do for the server of old to keep reading forever.
        bool answered = false;
        // Sends at most about 1 MiB and looks for an answer after each unit; with the 1025-byte
        // header unit that is 1023 rounds. A failed send leaves answered false, so the server must
        // make its answer readable while the client is still sending, not just drop the
        // connection.
        for (std::size_t sent = 0; sent < (1u << 20) && !answered; sent += f.unit.size()) {
            if (!c.send(f.unit)) break;
            answered = c.readable(0.001);
        }
        EXPECT_TRUE(answered) << f.name << ": no answer while the flood went on";
        EXPECT_EQ(c.read().status, f.status) << f.name;
    }
}

TEST_F(HttpLimits, PipelinedRequestsAreAllAnsweredInOrder) {
    start();
    RawHttpClient c(port());
    // Worker and network-thread routes mixed: answers keep the order asked.
    ASSERT_TRUE(c.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /health HTTP/1.1\r\nHost: x\r\n\r\n"
                       "HEAD /health HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nfirst"
                       "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "3\r\nsec\r\n3\r\nond\r\n0\r\n\r\n"
                       "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The head flag tells read() to expect no body, although the answer to HEAD announces a
    // length. Without it the reader would take the following answer for that body. The slow route
    // comes first, so answers sent as soon as they were ready would show up here in the wrong
    // order.
    const struct {
        int status;
        const char* body;
        bool head;
    } expected[] = {{200, "slow", false},  {200, "{\"status\":\"ok\"}\n", false}, {200, "", true},
                    {200, "first", false}, {404, "not found\n", false},       {200, "second", false},
                    {200, "slow", false}};
    for (const auto& e : expected) {
        const auto answer = c.read(e.head);
        EXPECT_EQ(answer.status, e.status) << answer.head;
        EXPECT_EQ(answer.body, e.body);
        EXPECT_EQ(answer.header("Connection"), "");
    }
    // Seven requests, seven answers: a stray eighth, or bytes left over from a body, would make
    // the socket readable.
    EXPECT_FALSE(c.readable(0.2)) << "nothing more, and the connection stays open";
}

TEST_F(HttpLimits, AnswersFromMemoryKeepTheOrderAndTheRestGoToAWorker) {
    start(server::ServerLimits{.ioThreads = 1});
    RawHttpClient c(port());
    // A fast answer behind a slow one waits its turn; one the fast path
    // declines, or whose body is past the cap, is the handler's on a worker.
    ASSERT_TRUE(c.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /kept?kept=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
                       "POST /kept HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
                       "POST /kept?kept=boom HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
                       "GET /kept?kept=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /kept?kept=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nlarge"));
    const struct {
        int status;
        const char* body;
    } expected[] = {{200, "slow"}, {200, "kept"}, {200, "handler"}, {500, "internal error\n"},
                    {405, "method not allowed\n"}, {413, "request body too large\n"}};
    for (const auto& e : expected) {
        const auto answer = c.read();
        EXPECT_EQ(answer.status, e.status) << answer.head;
        EXPECT_EQ(answer.body, e.body);
    }
    EXPECT_EQ(c.read().status, 0) << "a refused body ends the connection";
}

TEST_F(HttpLimits, AHeaderCheckFromMemoryDecidesAsTheOneOnAWorker) {
    start(server::ServerLimits{.ioThreads = 1});
    const struct {
        const char* pass;
        int status;
        const char* body;
        bool stays;
    } cases[] = {{"yes", 200, "body", true},
                 {"maybe", 200, "body", true},
                 {"no", 401, "refused at once\n", false},
                 {"other", 401, "refused on a worker\n", false}};
    for (const auto& k : cases) {
        RawHttpClient c(port());
        ASSERT_TRUE(c.send(std::string("POST /checked HTTP/1.1\r\nHost: x\r\nPass: ") + k.pass +
                           "\r\nContent-Length: 4\r\n\r\nbody"));
        const auto answer = c.read();
        EXPECT_EQ(answer.status, k.status) << k.pass;
        EXPECT_EQ(answer.body, k.body) << k.pass;
        EXPECT_EQ(answer.header("Connection"), k.stays ? "" : "close") << k.pass;
    }
}

TEST_F(HttpLimits, HeadTellsTheLengthWithoutTheBody) {
    start();
    RawHttpClient c(port());
    // Both requests go out in one send, so a body wrongly sent after the HEAD answer would stand
    // where the GET answer is expected. The health body is 16 bytes, which HEAD must announce too.
    c.send("HEAD /health HTTP/1.1\r\nHost: x\r\n\r\nGET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto head = c.read(true);
    const auto get = c.read();
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(get.body.size()));
    EXPECT_EQ(get.status, 200) << "the HEAD answer had no body to mistake for the next answer";
}

TEST_F(HttpLimits, KeepAliveEndsAfterItsRequestCountAndForHttp10) {
    server::ServerLimits limits;
    // With a count of 3 the first two answers say nothing about the connection, and the third says
    // "close", so the client learns that its fourth request needs a new connection.
    limits.maxKeepAliveRequests = 3;
    start(limits);
    RawHttpClient c(port());
    std::string four;
    for (int i = 0; i < 4; ++i) four += "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    c.send(four);
    EXPECT_EQ(c.read().header("Connection"), "");
    EXPECT_EQ(c.read().header("Connection"), "");
    const auto third = c.read();
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.header("Connection"), "close");
    EXPECT_TRUE(c.closedByServer()) << "the fourth request is not answered";

    // HTTP/1.0 closes by default and stays open only when asked. The second pair is sent together:
    // the 200 for its last request proves that the connection outlived the first.
    RawHttpClient old(port());
    old.send("GET /health HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.read().header("Connection"), "close");
    EXPECT_TRUE(old.closedByServer());
    RawHttpClient oldKept(port());
    oldKept.send("GET /health HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /health HTTP/1.0\r\n\r\n");
    EXPECT_EQ(oldKept.read().header("Connection"), "");
    EXPECT_EQ(oldKept.read().status, 200);
}

TEST_F(HttpLimits, ExpectContinueIsAnsweredBeforeTheBodyOrRefusedWithoutIt) {
    start();
    RawHttpClient c(port());
    // Only the header section is sent. The interim 100 must arrive before any body byte, or a
    // client that waits for it would be stuck; the final answer follows on the same connection.
    c.send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(c.read().status, 100);
    c.send("hello");
    EXPECT_EQ(c.read().body, "hello");

    RawHttpClient big(port());
    // The announced 5000 bytes exceed the 1024 of the route, so the refusal comes from the header
    // alone, in place of the 100, and no body is ever sent.
    big.send("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5000\r\n\r\n");
    EXPECT_EQ(big.read().status, 413);
}

// 14 slow clients once stopped the old server. Each drip client sends one
// byte every 50 ms: its request would take 10 s, far past the 0.5 s a
// request may take, so any answer it gets is the 408.
TEST_F(HttpLimits, DrippingClientsAreDroppedWhileOthersAreServed) {
    server::ServerLimits limits;
    limits.requestTimeoutSeconds = 0.5;
    start(limits);
    constexpr int kDrippers = 20;
    std::vector<std::unique_ptr<RawHttpClient>> drips;
    for (int i = 0; i < kDrippers; ++i) drips.push_back(std::make_unique<RawHttpClient>(port()));
    const std::string request = "GET /health HTTP/1.1\r\nX-Pad: " + std::string(150, 'p') + "\r\n\r\n";
    std::atomic<bool> dripping{true};
    // Dripping runs on its own thread so that health checks can go on meanwhile. The |= does not
    // short-circuit, so every client gets its byte in each round even after another has taken one.
    // The request is 183 bytes, about 9 s at 50 ms each.
    std::thread drip([&] {
        for (char byte : request) {
            bool anyTook = false;
            for (auto& d : drips) anyTook |= d->send(std::string_view(&byte, 1));
            if (!anyTook) break;  // all dropped
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        dripping = false;
    });
    int healthy = 0;
    for (int i = 0; i < 5; ++i) healthy += health() == 200;
    // Taken before the statuses are read, which may wait until the clients are dropped. If the
    // dripping had already ended, the five health checks would prove nothing about serving during
    // it.
    const bool answeredWhileDripping = dripping;
    std::vector<int> statuses;
    for (auto& d : drips) statuses.push_back(d->read().status);
    drip.join();
    EXPECT_EQ(healthy, 5);
    EXPECT_TRUE(answeredWhileDripping);
    for (int s : statuses) EXPECT_EQ(s, 408);
}

TEST_F(HttpLimits, IdleConnectionsAreClosedAfterTheIdleTimeOut) {
    server::ServerLimits limits;
    limits.idleTimeoutSeconds = 0.3;
    start(limits);
    RawHttpClient silent(port());
    // This client never sends a byte, so the idle time has to run from the connection's start and
    // not only from an answer.
    EXPECT_TRUE(silent.closedByServer());
    RawHttpClient kept(port());
    kept.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(kept.read().status, 200);
    EXPECT_TRUE(kept.closedByServer()) << "after its answer, the idle keep-alive connection ends";
}

// 2,000 idle connections once made a 65 s outage (listen backlog 5).
TEST_F(HttpLimits, ManyIdleConnectionsDoNotKeepHealthWaiting) {
    start();
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    // The idle clients and the health check make 301 connections from one address at once, which
    // the default caps must admit.
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>(port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    EXPECT_EQ(health(), 200);
    // The oldest connection is still usable: it was not dropped to make room for the later ones.
    idle.front()->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(idle.front()->read().status, 200);
}

TEST_F(HttpLimits, ConnectionCapsInTotalAndPerAddressAnswer503) {
    struct Cap {
        const char* name;
        int total;
        int perAddress;
        // The first row admits four clients from one address with a per-address value of 0, so 0
        // there means no such cap. In the second row the total of 100 is out of reach, leaving
        // only the per-address cap to refuse.
        bool otherAddressServed;
    } caps[] = {{"in total", 4, 0, false}, {"per address", 100, 4, true}};
    for (const Cap& cap : caps) {
        SCOPED_TRACE(cap.name);
        // A server of its own for each row, since the limits differ; the fixture's server is never
        // started in this test.
        server::HttpServer server;
        addHealthRoute(server);
        server::ServerLimits limits;
        limits.maxConnections = cap.total;
        limits.maxConnectionsPerAddress = cap.perAddress;
        server.setLimits(limits);
        std::string error;
        ASSERT_TRUE(server.start("127.0.0.1", 0, error)) << error;
        const auto ask = [&](RawHttpClient& c) {
            c.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
            return c.read().status;
        };
        std::vector<std::unique_ptr<RawHttpClient>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawHttpClient>(server.port()));
            // Waiting for the answer matters: a connect can succeed while the connection still
            // sits in the listen queue, not yet counted against the cap.
            EXPECT_EQ(ask(*held.back()), 200) << i;  // admitted and counted
        }
        RawHttpClient over(server.port());
        // Nothing was sent on this connection: the 503 comes for the connection itself, not for a
        // request.
        EXPECT_EQ(over.read().status, 503);
        EXPECT_TRUE(over.closedByServer());
        // A client from a second loopback address tells the caps apart: it is the fifth of 4 in
        // total, but the first from its own address.
        RawHttpClient elsewhere(server.port(), "127.0.0.2");
        EXPECT_EQ(ask(elsewhere) == 200, cap.otherAddressServed);

        // A connection that ends frees its place.
        held.front()->close();
        int status = 0;
        // The server notices a closed client in its own time, so the freed place is tried for
        // repeatedly, with pauses adding up to 10 s at most.
        for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
            RawHttpClient again(server.port());
            status = ask(again);
            if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(status, 200);
    }
}

TEST_F(HttpLimits, StopIsPromptWithIdlePartialAndBusyClientsOpen) {
    start();
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    // Three kinds of client per round, 60 in all: one silent, one stopped in the middle of a
    // header, one with a slow request under way. Together they cover the states a connection can
    // be in when stop() comes.
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(port()));
        clients.push_back(std::make_unique<RawHttpClient>(port()));
        clients.back()->send("GET /health HTTP/1.1\r\nHost:");
        clients.push_back(std::make_unique<RawHttpClient>(port()));
        clients.back()->send("GET /slow HTTP/1.1\r\n\r\n");
    }
    EXPECT_EQ(health(), 200);
    server_.stop();  // a hang here fails the test by its time-out
    EXPECT_FALSE(server_.running());
    // The clients have not closed their own ends, so each close seen here is the server's.
    for (auto& c : clients) EXPECT_TRUE(c->closedByServer());
}

TEST_F(HttpLimits, RequestLogLinesAreEscapedAndNeverShowTheQuery) {
    start();
    engine::log::Capture log;
    RawHttpClient c(port());
    // The path is decoded before it is logged, so %0a would start a forged line and %1b a terminal
    // colour. Both must come out as \x0a and \x1b. The backslash itself becomes \x5c, so that a
    // path spelling out an escape cannot pass for one.
    c.send("GET /x%0a[error]%20server:%20FAKE%1b[31m%5c?token=SECRET HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(c.read().status, 404);
    c.send("GET /health?key=SECRET HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(c.read().status, 200);
    c.close();
    // The log is read only after stop(), because a line may be written after its answer has
    // reached the client.
    server_.stop();  // every line written
    EXPECT_TRUE(log.contains("server: 127.0.0.1 GET /x\\x0a[error] server: FAKE\\x1b[31m\\x5c 404 10\n"))
        << log.text();
    // The last two fields are the status and the body's length: 16 bytes here, 10 for "not
    // found\n" above.
    EXPECT_TRUE(log.contains("server: 127.0.0.1 GET /health 200 16\n")) << log.text();
    EXPECT_EQ(log.text().find("SECRET"), std::string::npos);
    EXPECT_EQ(log.text().find('\x1b'), std::string::npos);
}

}  // namespace
