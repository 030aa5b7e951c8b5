// Turns the bytes of one connection into one HttpRequest at a time, within
// the server's limits: the target (414), the header count and bytes (431),
// the body the route accepts (413, judged from Content-Length before any
// body byte is read, chunked bodies as they arrive) and well-formed HTTP/1.x
// (400), the bytes of all bodies in flight (503) and the route's own check
// of the header before its body is read. Sockets stay outside: the connection feeds what it received, and
// the fuzz target feeds raw bytes the same way.
#pragma once

#include "server/HttpBodyBudget.h"
#include "server/HttpLimits.h"
#include "server/HttpMessage.h"
#include "server/HttpRouter.h"

#include <memory>
#include <string>
#include <string_view>

namespace server {

class HttpRequestReader {
public:
    // Bodies are counted in `budget` while held (none: not counted).
    HttpRequestReader(const ServerLimits& limits, const HttpRouter& router, HttpBodyBudget* budget = nullptr);
    ~HttpRequestReader();
    HttpRequestReader(const HttpRequestReader&) = delete;
    HttpRequestReader& operator=(const HttpRequestReader&) = delete;

    // Reads from `bytes` and returns how many it used; the rest belongs to a
    // later call (more of this request once more has arrived, or the next
    // request of a pipelined connection): present them again, followed by
    // whatever arrives next. Stop feeding once done() or failed().
    std::size_t feed(std::string_view bytes);

    bool started() const { return started_; }  // a byte of this request arrived
    bool headerDone() const;
    bool done() const { return done_; }
    bool failed() const { return status_ != 0; }
    // The answer to a request refused before its handler: 400, 404, 405
    // (a body for a path or method nobody serves), 413, 414 or 431.
    int errorStatus() const { return status_; }
    // The header asks for "100 Continue" before the body is sent, and the
    // body is acceptable and still to come.
    bool expectsContinue() const;
    bool keepAlive() const { return keepAlive_; }
    bool isHead() const { return request_.method == "HEAD"; }
    // The header is in and its route checks it before the body is read
    // (RouteOptions::admit): feed() takes no body byte until admit().
    bool awaitingAdmission() const;
    const HttpRouter::Route* route() const { return route_; }
    void admit() { admitted_ = true; }
    // The budget's bytes held for this request's body, to keep until its
    // answer is out.
    HttpBodyHold takeHold() { return std::move(hold_); }

    // What has been read so far: method and path for log lines; the whole
    // request once done(). take() leaves the reader spent.
    const HttpRequest& request() const { return request_; }
    HttpRequest take();

private:
    class Parser;
    friend class Parser;

    void fail(int status);
    bool headerFits(std::string_view bytes) const;
    bool lineTooLong(std::string_view bytes) const;
    void onRequestLine(std::string_view method, std::string_view target, int version);
    void onField(std::string_view name, std::string_view value);
    void onHeader(bool keepAlive);
    bool acceptBodySize(std::uint64_t total);
    bool holdBody(std::uint64_t bytes);
    void appendBody(std::string_view part);
    void onFinish();

    const ServerLimits& limits_;
    const HttpRouter& router_;
    HttpBodyBudget* budget_;
    HttpBodyHold hold_;
    const HttpRouter::Route* route_ = nullptr;
    bool admitted_ = false;
    std::unique_ptr<Parser> parser_;
    HttpRequest request_;
    std::size_t bodyLimit_ = 0;
    int bodyRefusal_ = 413;  // the answer when the body is too large
    int status_ = 0;
    bool started_ = false;
    bool lineSeen_ = false;
    bool expect100_ = false;
    bool keepAlive_ = false;
    bool done_ = false;
    int fieldCount_ = 0;
    std::size_t headerBytes_ = 0;  // header bytes the parser has taken
};

}  // namespace server
