// The HTTP transport of the server modules, on its own thread: modules add
// routes to routes() before start(); every response carries the trusted
// "Date" header, every request gets one log line (path without the query,
// which may carry secrets), and no exception leaves a handler (it becomes a
// 500). Today cpp-httplib carries the bytes; nothing of it shows outside
// this file pair.
#pragma once

#include "platform/engine/Log.h"

#include "server/HttpRouter.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace server {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Modules add their routes here before start().
    HttpRouter& routes() { return router_; }

    // Binds host:port (port 0: any free port) and serves in the background.
    // False with `error` set when the address cannot be bound.
    bool start(const std::string& host, int port, std::string& error);
    void stop();
    bool running() const { return thread_.joinable(); }
    int port() const { return port_; }
    const std::string& host() const { return host_; }
    std::string baseUrl() const;  // "http://host:port"

    // Level of the per-request log lines: info for the server program; the
    // game's built-in server writes them at debug, since its clock poll asks
    // every frame.
    void setRequestLogLevel(engine::log::Level level) { requestLogLevel_ = level; }

private:
    std::atomic<engine::log::Level> requestLogLevel_{engine::log::Level::Info};
    struct Transport;
    HttpRouter router_;
    std::unique_ptr<Transport> transport_;
    std::thread thread_;
    std::string host_;
    int port_ = 0;
};

}  // namespace server
