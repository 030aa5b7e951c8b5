// Asynchronous HTTP client on libcurl's multi interface. Requests run in the
// background of curl's non-blocking transfers; the client's poll, which the
// engine calls in frame step 1, advances them and marks finished ones done,
// so every result is seen on the main thread. Many requests may be in flight
// and they finish in any order.
//
// One client is current per process while it lives (like the engine), so
// game components reach it with Client::current(). Constructing it with an
// engine registers the poll; destroying it removes the poll and cancels what
// is still in flight (those requests end with the error "cancelled").
#pragma once

#include "platform/http/HttpRequest.h"

#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace http {

class Client {
public:
    // Polled by the engine every frame.
    explicit Client(engine::Engine& engine);
    // Not attached: the owner calls poll() (tools and blocking waits).
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The most recently created client that is still alive, or nullptr.
    static Client* current();

    RequestPtr get(const std::string& url, const Options& options = {});
    // application/x-www-form-urlencoded body built from the fields.
    RequestPtr postForm(const std::string& url, const FormFields& fields, const Options& options = {});

    // Advances transfers without blocking and completes finished requests.
    void poll();
    // Blocks (polling) until the request is done or `maxSeconds` pass; for
    // command-line tools, never for game code. True when done.
    bool wait(const Request& request, double maxSeconds);
    std::size_t inFlight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    engine::Engine* engine_ = nullptr;
    int pollerId_ = 0;
    Client* previous_ = nullptr;
};

}  // namespace http
