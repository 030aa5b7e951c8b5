// Routes of the HTTP services: method + exact path, or method + path prefix
// (the longest matching prefix wins; exact routes win over prefixes). Each
// route states the largest body it accepts; a bigger one is answered 413
// before the handler runs, and a route may check the header before its
// body is read (RouteOptions::admit). Modules add their routes before the server
// starts; the table is read-only while serving.
#pragma once

#include "server/HttpMessage.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

struct RouteOptions {
    std::size_t maxBody = 16 * 1024;  // bytes; GET routes rarely need any
    // The handler never waits (no storage, no network, no lock held for
    // long): it runs on the network thread, skipping the hand-off to a
    // worker. Everything else runs on the worker pool.
    bool nonBlocking = false;
    // Checked on the header alone, before any byte of the body is read (on a
    // worker unless nonBlocking): false, with `res` filled, refuses the
    // request and leaves the body unread. Routes that need a session token
    // check it here, so no body is held for a client that cannot send one.
    std::function<bool(const HttpRequest&, HttpResponse&)> admit = nullptr;
    // `admit` from memory alone, tried on the network thread first (say,
    // with the session kept): its verdict, or nullopt, with `res` untouched,
    // when only `admit` on a worker can tell. Must decide as `admit` would.
    std::function<std::optional<bool>(const HttpRequest&, HttpResponse&)> admitFast = nullptr;
    // Tried on the network thread before the hand-off to a worker: true when
    // it answered from memory alone (a kept list, say); false, with `res`
    // untouched, sends the request on to `handler` on a worker as usual.
    // The answer must be the one `handler` would give.
    std::function<bool(const HttpRequest&, HttpResponse&)> fast = nullptr;
};

class HttpRouter {
public:
    void get(std::string path, HttpHandler handler, RouteOptions options = {});
    void post(std::string path, HttpHandler handler, RouteOptions options = {});
    void add(std::string method, std::string path, HttpHandler handler, RouteOptions options = {});
    // Every path starting with `prefix` (e.g. "/bundles/").
    void addPrefix(std::string method, std::string prefix, HttpHandler handler, RouteOptions options = {});

    struct Route {
        std::string method;
        std::string path;
        bool prefix = false;
        HttpHandler handler;
        RouteOptions options;
    };

    // The route for a request, or nullptr. `pathKnown` tells whether any
    // method serves that path (405 rather than 404).
    const Route* find(std::string_view method, std::string_view path, bool* pathKnown = nullptr) const;
    // The largest body any route for this method and path accepts (0: none).
    std::size_t maxBody(std::string_view method, std::string_view path) const;
    // Runs the matching handler, or answers 404 / 405 / 413 itself; never
    // lets an exception out (it becomes a 500 and an error log line).
    void dispatch(const HttpRequest& req, HttpResponse& res) const;
    // Runs `route`'s fast handler if it has one (an exception becomes a
    // 500, as in dispatch); false when the request still needs its handler.
    bool dispatchFast(const Route& route, const HttpRequest& req, HttpResponse& res) const;

private:
    std::vector<Route> routes_;
};

}  // namespace server
