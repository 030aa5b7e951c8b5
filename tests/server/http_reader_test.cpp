// The request reader alone, fed the way a connection feeds it: whatever
// size the pieces arrive in, the same requests come out and the same
// limits hold. (Found by the request fuzzer: a header longer than the
// target limit, arriving in pieces, was once refused as a long target; a
// header just past the limit was taken whole but refused in pieces.)
#include "server/HttpRequestReader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Read {
    std::vector<server::HttpRequest> requests;
    int refused = 0;
};

// Mirrors the connection: unused bytes stay pending and are presented
// again with whatever arrives next.
Read readInPieces(const server::ServerLimits& limits, const server::HttpRouter& router, std::string_view input,
                  std::size_t piece) {
    Read out;
    std::string pending;
    std::size_t pos = 0;
    auto reader = std::make_unique<server::HttpRequestReader>(limits, router);
    for (;;) {
        pending.erase(0, reader->feed(pending));
        if (reader->failed()) {
            out.refused = reader->errorStatus();
            return out;
        }
        if (reader->done()) {
            out.requests.push_back(reader->take());
            reader = std::make_unique<server::HttpRequestReader>(limits, router);
            continue;
        }
        if (pos >= input.size()) return out;
        pending.append(input.substr(pos, piece));
        pos += piece;
    }
}

class Reader : public ::testing::TestWithParam<std::size_t> {
protected:
    Reader() {
        limits_.maxTargetBytes = 64;
        limits_.maxHeaderBytes = 1024;
        limits_.maxHeaderCount = 8;
        router_.get("/get", [](const server::HttpRequest&, server::HttpResponse&) {});
        router_.post("/form", [](const server::HttpRequest&, server::HttpResponse&) {},
                     server::RouteOptions{.maxBody = 100});
    }
    Read read(std::string_view input) { return readInPieces(limits_, router_, input, GetParam()); }

    server::ServerLimits limits_;
    server::HttpRouter router_;
};

TEST_P(Reader, GivesTheSameRequestsWhateverThePieces) {
    const std::string longHeader = "X-Long: " + std::string(200, 'h') + "\r\n";  // longer than a target may be
    const auto r = read("\r\nGET /get?a=1&b=%41+c HTTP/1.1\r\nHost: x\r\n" + longHeader +
                        "\r\n"
                        "POST /form?q=1 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n4\r\nn=a%\r\n3\r\n20b\r\n0\r\n\r\n"
                        "GET http://host.example/g%65t HTTP/1.0\r\n\r\n");
    EXPECT_EQ(r.refused, 0);
    ASSERT_EQ(r.requests.size(), 3u);
    EXPECT_EQ(r.requests[0].path, "/get");
    EXPECT_EQ(r.requests[0].query, "a=1&b=%41+c");
    EXPECT_EQ(r.requests[0].param("b"), "A c");
    EXPECT_EQ(r.requests[0].header("x-long").size(), 200u);
    EXPECT_EQ(r.requests[1].body, "n=a%20b");
    EXPECT_EQ(r.requests[1].param("q"), "1");
    EXPECT_EQ(r.requests[1].param("n"), "a b") << "form fields follow the query's";
    EXPECT_EQ(r.requests[2].path, "/get") << "absolute form, percent-decoded";
}

TEST_P(Reader, RefusesWithTheSameStatusWhateverThePieces) {
    std::string nineHeaders = "GET /get HTTP/1.1\r\n";
    for (int i = 0; i < 9; ++i) nineHeaders += "A: b\r\n";
    const struct {
        const char* name;
        std::string input;
        int status;
    } cases[] = {
        {"long target", "GET /" + std::string(100, 't') + " HTTP/1.1\r\n\r\n", 414},
        {"long target, no line end yet", "GET /" + std::string(2000, 't'), 414},
        {"header bytes", "GET /get HTTP/1.1\r\nX: " + std::string(1100, 'h') + "\r\n\r\n", 431},
        // The request line counts too: 19 + 1007 bytes, the fields alone fit.
        {"header bytes with the line", "GET /get HTTP/1.1\r\nX: " + std::string(1000, 'h') + "\r\n\r\n", 431},
        {"header count", nineHeaders + "\r\n", 431},
        {"body over the route's", "POST /form HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413},
        {"chunks over the route's", "POST /form HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n" +
                                        std::string(64, 'a') + "\r\n40\r\n",
         413},
        {"body to nobody", "POST /nobody HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", 404},
        {"not a path", "GET get HTTP/1.1\r\n\r\n", 400},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.input).refused, c.status) << c.name;
}

// Found by the fuzzer: a long method left a target within its limit but a
// line past the bound a line still arriving is judged by, so the request
// was taken when it came whole and refused when it came in pieces.
TEST_P(Reader, JudgesALongRequestLineAlikeWhateverThePieces) {
    const std::size_t bound = limits_.maxTargetBytes + 32;  // the '\n' may come at this index at the latest
    auto lineOf = [&](std::size_t methodBytes, std::size_t newlineAt) {
        const std::size_t target = newlineAt - methodBytes - 1 - 10;  // " HTTP/1.1\r"
        return std::string(methodBytes, 'G') + " /" + std::string(target - 1, 't') + " HTTP/1.1\r\n\r\n";
    };
    const auto fits = read(lineOf(40, bound));
    EXPECT_EQ(fits.refused, 0);
    EXPECT_EQ(fits.requests.size(), 1u);
    EXPECT_EQ(read(lineOf(40, bound + 1)).refused, 414);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Reader, ::testing::Values(1, 7, 100000),
                         [](const auto& param) { return "by" + std::to_string(param.param); });

}  // namespace
