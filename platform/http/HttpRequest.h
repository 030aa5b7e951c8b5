// One web request and, once done, its response. The client fills it in on
// the main thread during the frame's poll; game code only reads it.
//
//     auto request = http::Client::current()->get(url);
//     co_await http::untilDone(request);
//     if (request->ok()) use(request->body());
#pragma once

#include "platform/engine/Routine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

using Headers = std::vector<std::pair<std::string, std::string>>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Bounds every request has, whatever the server sends.
inline constexpr std::size_t kDefaultMaxAnswerBytes = 1024 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;  // all headers of one answer
inline constexpr double kMaxTimeoutSeconds = 3600.0;

struct Options {
    // Whole request, connect included; 0 or less gives 30 s. Above
    // kMaxTimeoutSeconds (or not finite) the request fails at once.
    double timeoutSeconds = 30.0;
    Headers headers;  // extra request headers
    // The largest body this request accepts; a longer answer ends the
    // request with an error (its body is dropped), whatever it announced.
    std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
};

class Request {
public:
    explicit Request(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    bool done() const { return done_; }
    // Done, a response arrived and its status is 2xx.
    bool ok() const { return done_ && error_.empty() && status_ >= 200 && status_ < 300; }
    // A response arrived (any status).
    bool responded() const { return done_ && error_.empty() && status_ > 0; }

    long status() const { return status_; }       // 0 without a response
    // Progress while the answer arrives (and after): body bytes so far, and
    // the length the server announced (-1 when it did not).
    std::size_t bytesReceived() const { return received_; }
    long long bytesExpected() const { return expected_; }
    const std::string& body() const { return body_; }
    const std::string& error() const { return error_; }  // network error text; empty when a response arrived
    const Headers& headers() const { return headers_; }
    // Case-insensitive; the first header of that name, or empty.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;

private:
    friend class Client;
    std::string url_;
    bool done_ = false;
    long status_ = 0;
    std::size_t received_ = 0;
    long long expected_ = -1;
    std::string body_;
    std::string error_;
    Headers headers_;
};

using RequestPtr = std::shared_ptr<Request>;

// "Wait for the request" inside a routine: co_await http::untilDone(request).
inline engine::WaitUntil untilDone(RequestPtr request) {
    return engine::WaitUntil{[request = std::move(request)] { return !request || request->done(); }};
}

}  // namespace http
