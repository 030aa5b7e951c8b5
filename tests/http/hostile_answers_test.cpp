// The HTTP client against a server that misbehaves on purpose: bodies with
// no end, a huge announced length, endless headers. Every request ends with
// a clear error at its cap, and memory stays at the cap.
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "tests/server/TestServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One connection at a time: reads the request head, then hands the socket
// to `answer`, which writes until the client goes away.
class HostileServer {
public:
    using Answer = std::function<void(int socket)>;

    // Port 0 lets the system pick a free port, and getsockname() reads it back for url(). The
    // socket is listening before the thread starts, so a client that connects at once is queued
    // rather than refused.
    explicit HostileServer(Answer answer) : answer_(std::move(answer)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listen_, 8);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag is set first so that the loop ends, then shutdown() wakes a
    // blocked accept(), and only then is the thread joined. An answer still being written holds up
    // the join until its client has gone.
    ~HostileServer() {
        stopping_ = true;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Writes all of `bytes`; false once the client has gone.
    static bool send(int s, const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // send() may take only part of the bytes, hence the running offset. Without
            // MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
            // end the whole test process.
            const ssize_t n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    void serve() {
        while (!stopping_) {
            const int s = accept(listen_, nullptr, nullptr);
            if (s < 0) return;
            // Read one byte at a time up to the blank line that ends the request head. A client
            // that leaves early makes recv() return something other than 1, which ends the loop
            // too.
            std::string head;
            char c;
            while (head.find("\r\n\r\n") == std::string::npos && recv(s, &c, 1, 0) == 1) head += c;
            answer_(s);
            close(s);
        }
    }

    Answer answer_;
    int listen_ = -1;
    int port_ = 0;
    // Atomic because the test thread writes it while the serving thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sixteen chunks are exactly 1048576 bytes, so the default cap is crossed by the seventeenth.
const std::string kChunk(64 * 1024, 'x');

// With no Content-Length the body lasts until the connection closes. The client can't know the
// size beforehand and has to count what arrives.
void endlessBody(int s) {
    if (!HostileServer::send(s, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    while (HostileServer::send(s, kChunk)) {
    }
}

// The announced length alone is far over the cap, and it doesn't fit in 32 bits either.
void hugeLength(int s) {
    if (!HostileServer::send(s, "HTTP/1.1 200 OK\r\nContent-Length: 50000000000\r\n\r\n")) return;
    while (HostileServer::send(s, kChunk)) {
    }
}

// The blank line that would end the headers never comes, so no body ever starts and a cap on the
// body alone would not help. Each line is 1012 bytes, so 65 of them make 65780 and pass the 65536
// limit.
void endlessHeaders(int s) {
    if (!HostileServer::send(s, "HTTP/1.1 200 OK\r\n")) return;
    while (HostileServer::send(s, "X-Filler: " + std::string(1000, 'h') + "\r\n")) {
    }
}

// A well-formed answer with a true length, used on both sides of the cap: 1001 bytes against 1000
// must fail, 1000 against 1000 must pass.
void exactly(int s, std::size_t bytes) {
    HostileServer::send(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) +
                               "\r\nConnection: close\r\n\r\n" + std::string(bytes, 'b'));
}

}  // namespace

TEST(HostileAnswers, EveryRequestEndsAtItsCapWithAClearError) {
    struct Case {
        const char* what;
        HostileServer::Answer answer;
        std::size_t cap;
        const char* error;
    };
    // The header limit is separate from maxAnswerBytes: the endless headers run with the default
    // body cap, yet the error names 65536.
    const Case cases[] = {
        {"endless body, default cap", endlessBody, http::kDefaultMaxAnswerBytes, "larger than 1048576 bytes"},
        {"endless body, small cap", endlessBody, 1000, "larger than 1000 bytes"},
        {"announced 50 GB", hugeLength, http::kDefaultMaxAnswerBytes, "larger than 1048576 bytes"},
        {"endless headers", endlessHeaders, http::kDefaultMaxAnswerBytes, "headers are larger than 65536 bytes"},
        {"one byte over", [](int s) { exactly(s, 1001); }, 1000, "larger than 1000 bytes"},
    };
    engine::Engine engine;
    http::Client client(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One server per case. Its destructor joins the serving thread at the end of the round, so
        // no answer runs on into the next case.
        HostileServer server(c.answer);
        http::Options options;
        options.maxAnswerBytes = c.cap;
        options.timeoutSeconds = 60.0;  // the cap, not the clock, must end it
        auto request = client.get(server.url(), options);
        ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return request->done(); }));
        EXPECT_FALSE(request->ok());
        EXPECT_NE(request->error().find(c.error), std::string::npos) << request->error();
        // What arrived before the cap is dropped, so a caller can't mistake a cut-off body for a
        // whole one.
        EXPECT_TRUE(request->body().empty());
    }
}

// The counterpart of the "one byte over" case: the cap is inclusive, so a body of exactly
// maxAnswerBytes arrives complete.
TEST(HostileAnswers, AnAnswerAtTheCapIsDelivered) {
    engine::Engine engine;
    http::Client client(engine);
    HostileServer server([](int s) { exactly(s, 1000); });
    http::Options options;
    options.maxAnswerBytes = 1000;
    auto request = client.get(server.url(), options);
    ASSERT_TRUE(testutil::runFramesUntil(engine, [&] { return request->done(); }));
    EXPECT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->body().size(), 1000u);
}

// A time-out beyond an hour (or not a number) used to overflow into a
// request that never ends: it fails at once instead.
TEST(HostileAnswers, TimeOutsOutOfRangeFailAtOnce) {
    engine::Engine engine;
    http::Client client(engine);
    HostileServer server([](int s) { exactly(s, 2); });
    // A huge finite number, infinity, not-a-number and a value just past the limit. NaN needs its
    // own case because every ordered comparison with it is false, so a plain "greater than the
    // maximum" check would let it through.
    for (double t : {1e300, HUGE_VAL, std::nan(""), http::kMaxTimeoutSeconds + 1}) {
        SCOPED_TRACE(t);
        http::Options options;
        options.timeoutSeconds = t;
        auto request = client.get(server.url(), options);
        // No frame has run yet, so the refusal must come from get() itself and not from the poll.
        EXPECT_TRUE(request->done());
        EXPECT_NE(request->error().find("time-out out of range"), std::string::npos) << request->error();
    }
    // The temporary request pointer lives until the end of the full expression, so the reference
    // handed to wait() stays valid throughout.
    EXPECT_TRUE(client.wait(*client.get(server.url()), 1e300)) << "a huge wait is bounded, not overflowed";
}
