// The HTTP transport of the server modules, event-driven on Boost.Asio:
// a few network threads accept, read and write every connection; handlers
// that may block run on a bounded worker pool (routes marked nonBlocking
// run on the network thread). Modules add routes to routes() before
// start(). Every answer carries the trusted "Date" header and a
// Content-Length; pipelined requests are answered in order; every request
// gets one log line (path without the query, which may carry secrets); no
// exception leaves a handler (it becomes a 500). ServerLimits bounds what
// any client can make the server hold.
#pragma once

#include "platform/engine/Log.h"

#include "server/HttpLimits.h"
#include "server/HttpRouter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace server {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Modules add their routes here before start().
    HttpRouter& routes() { return router_; }
    // Takes effect at the next start().
    void setLimits(const ServerLimits& limits) { limits_ = limits; }
    const ServerLimits& limits() const { return limits_; }

    // Binds host:port (port 0: any free port) and serves in the background.
    // False with `error` set when the address cannot be bound or a limit is
    // out of range.
    bool start(const std::string& host, int port, std::string& error);
    // Closes every connection at once (idle, slow or mid-request) and
    // returns when no handler runs any more.
    void stop();
    bool running() const { return transport_ != nullptr; }
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    std::string baseUrl() const;  // "http://host:port"
    // Bytes of request bodies held now (being read or handled), and the
    // bodies refused for want of room (max_body_bytes_in_flight).
    std::size_t bodyBytesInFlight() const;
    std::uint64_t bodyBudgetRefusals() const;

    // Level of the per-request log lines: info for the server program; the
    // game's built-in server writes them at debug, since its clock poll asks
    // every frame.
    void setRequestLogLevel(engine::log::Level level) { requestLogLevel_ = level; }

    class Transport;

private:
    std::atomic<engine::log::Level> requestLogLevel_{engine::log::Level::Info};
    HttpRouter router_;
    ServerLimits limits_;
    std::unique_ptr<Transport> transport_;
    std::string host_;
    int port_ = 0;
};

}  // namespace server
