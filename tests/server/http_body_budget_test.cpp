// Memory a client can make the server hold before it has shown who it is:
// a route that needs a session checks the token before any body byte is
// read, and the bodies held at once have a cap (503 past it), counted by
// the server itself.
#include "server/HttpServer.h"
#include "tests/server/RawHttpClient.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testutil::RawHttpClient;

std::string fakeToken() { return std::string(32, 'a') + "." + std::string(64, 'b'); }

// 100 connections with a well-formed token nobody issued, each announcing an
// 8 MB score report and sending its first 64 kB: each is answered 401 at once,
// and the server holds none of their bodies.
TEST(HttpBodyBudget, AFakeTokenIsRefusedBeforeItsReportBodyIsRead) {
    testutil::TestServer server;
    ASSERT_TRUE(server.started());
    const int port = server.modules().port();
    const std::string head = "POST /games/scores HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + fakeToken() +
                             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 8000000\r\n\r\n";
    const std::string start(64 * 1024, 'r');
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(port));
        clients.back()->send(head);
        clients.back()->send(start);
    }
    std::size_t mostHeld = 0;
    for (auto& c : clients) {
        mostHeld = std::max(mostHeld, server.modules().http()->bodyBytesInFlight());
        const auto answer = c->read(false, 5);
        EXPECT_EQ(answer.status, 401) << "answered only once the body came (or never)";
        EXPECT_NE(answer.body.find("unauthorized"), std::string::npos) << answer.body;
    }
    EXPECT_EQ(mostHeld, 0u);
    EXPECT_EQ(server.modules().http()->bodyBytesInFlight(), 0u);
}

class BodyBudget : public ::testing::Test {
protected:
    void start(std::size_t cap) {
        server_.routes().post("/upload", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, std::to_string(req.body.size()));
        }, server::RouteOptions{.maxBody = 512 * 1024});
        server_.routes().post("/guarded", [](const server::HttpRequest& req, server::HttpResponse& res) {
            res.text(200, req.body);
        }, server::RouteOptions{.maxBody = 1024, .admit = [](const server::HttpRequest& req, server::HttpResponse& res) {
            if (req.header("X-Token") == "good") return true;
            res.text(401, "who are you\n");
            return false;
        }});
        server::ServerLimits limits;
        limits.maxBodyBytesInFlight = cap;
        server_.setLimits(limits);
        std::string error;
        ASSERT_TRUE(server_.start("127.0.0.1", 0, error)) << error;
    }
    server::HttpServer server_;
};

// Six bodies of 400 kB announced at once under a 1 MiB cap: two are read,
// four refused with 503 before a byte of theirs is kept; once the two are
// answered the server holds nothing.
TEST_F(BodyBudget, BodiesPastTheCapInFlightAreRefusedWith503) {
    start(1 << 20);
    constexpr std::size_t kBody = 400 * 1000;
    std::vector<std::unique_ptr<RawHttpClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<RawHttpClient>(server_.port()));
        clients.back()->send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kBody) +
                             "\r\n\r\n" + std::string(1000, 'u'));
    }
    std::vector<RawHttpClient*> taken;
    int refused = 0;
    for (auto& c : clients) {
        if (c->readable(1)) {
            EXPECT_EQ(c->read().status, 503);
            ++refused;
        } else {
            taken.push_back(c.get());
        }
    }
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(server_.bodyBudgetRefusals(), 4u);
    EXPECT_EQ(server_.bodyBytesInFlight(), 2 * kBody);
    for (RawHttpClient* c : taken) {
        c->send(std::string(kBody - 1000, 'u'));
        const auto answer = c->read();
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, std::to_string(kBody));
    }
    EXPECT_EQ(server_.bodyBytesInFlight(), 0u);
}

// The route's own check runs on the header: a refused client gets the
// route's answer without "100 Continue" and without its body being read.
TEST_F(BodyBudget, TheRouteChecksTheHeaderBeforeTheBody) {
    start(1 << 20);
    RawHttpClient stranger(server_.port());
    stranger.send("POST /guarded HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    const auto refused = stranger.read(false, 5);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body, "who are you\n");

    RawHttpClient member(server_.port());
    member.send("POST /guarded HTTP/1.1\r\nHost: x\r\nX-Token: good\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    EXPECT_EQ(member.read(false, 5).status, 100);
    member.send("hello");
    EXPECT_EQ(member.read(false, 5).body, "hello");
    // Header and body in one piece, pipelined with a second request.
    member.send("POST /guarded HTTP/1.1\r\nHost: x\r\nX-Token: good\r\nContent-Length: 3\r\n\r\nabc"
                "POST /guarded HTTP/1.1\r\nHost: x\r\nX-Token: good\r\nContent-Length: 2\r\n\r\nde");
    EXPECT_EQ(member.read(false, 5).body, "abc");
    EXPECT_EQ(member.read(false, 5).body, "de");
}

}  // namespace
