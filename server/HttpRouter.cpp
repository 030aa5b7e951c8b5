#include "server/HttpRouter.h"

#include "platform/engine/Log.h"
#include "server/metrics/RequestMetrics.h"

#include <exception>

namespace server {

void HttpRouter::get(std::string path, HttpHandler handler, RouteOptions options) {
    add("GET", std::move(path), std::move(handler), options);
}

void HttpRouter::post(std::string path, HttpHandler handler, RouteOptions options) {
    add("POST", std::move(path), std::move(handler), options);
}

void HttpRouter::add(std::string method, std::string path, HttpHandler handler, RouteOptions options) {
    routes_.push_back(Route{std::move(method), std::move(path), false, std::move(handler), options});
}

void HttpRouter::addPrefix(std::string method, std::string prefix, HttpHandler handler, RouteOptions options) {
    routes_.push_back(Route{std::move(method), std::move(prefix), true, std::move(handler), options});
}

const HttpRouter::Route* HttpRouter::find(std::string_view method, std::string_view path, bool* pathKnown) const {
    const Route* best = nullptr;
    bool known = false;
    for (const auto& r : routes_) {
        // substr() clamps its length, so a path shorter than the prefix compares unequal instead
        // of throwing.
        const bool matches = r.prefix ? path.substr(0, r.path.size()) == r.path : path == r.path;
        if (!matches) continue;
        // Set before the method test, so a path served for other methods alone still counts as
        // known.
        known = true;
        // HEAD is answered by the GET route.
        if (r.method != method && !(method == "HEAD" && r.method == "GET")) continue;
        // With prefixes "/a/" and "/a/b/", the path "/a/b/c" takes the second, whichever was added
        // first. Between equals the first one added stays, because the length test is strict and
        // an exact match is not replaced.
        if (!best || (best->prefix && !r.prefix) || (best->prefix && r.prefix && r.path.size() > best->path.size()))
            best = &r;
    }
    if (pathKnown) *pathKnown = known;
    return best;
}

std::size_t HttpRouter::maxBody(std::string_view method, std::string_view path) const {
    const Route* r = find(method, path);
    return r ? r->options.maxBody : 0;
}

void HttpRouter::dispatch(const HttpRequest& req, HttpResponse& res) const {
    bool known = false;
    const Route* route = find(req.method, req.path, &known);
    const metrics::RouteTimer timer(req.method, route ? std::string_view(route->path) : std::string_view(),
                                    res);
    if (!route) {
        if (known)
            res.text(405, "method not allowed\n");
        else
            res.text(404, "not found\n");
        return;
    }
    if (req.body.size() > route->options.maxBody) {
        res.text(413, "request body too large\n");
        return;
    }
    try {
        route->handler(req, res);
    } catch (const std::exception& e) {
        engine::log::error("server: " + req.method + " " + route->path + " failed: " + e.what());
        res = HttpResponse{};
        res.text(500, "internal error\n");
    } catch (...) {
        engine::log::error("server: " + req.method + " " + route->path + " failed");
        res = HttpResponse{};
        res.text(500, "internal error\n");
    }
}

bool HttpRouter::dispatchFast(const Route& route, const HttpRequest& req, HttpResponse& res) const {
    // A body past the cap is the handler's 413 to give.
    if (!route.options.fast || req.body.size() > route.options.maxBody) return false;
    metrics::RouteTimer timer(req.method, route.path, res);
    try {
        if (route.options.fast(req, res)) return true;
    } catch (const std::exception& e) {
        engine::log::error("server: " + req.method + " " + route.path + " failed: " + e.what());
        res = HttpResponse{};
        res.text(500, "internal error\n");
        return true;
    } catch (...) {
        engine::log::error("server: " + req.method + " " + route.path + " failed");
        res = HttpResponse{};
        res.text(500, "internal error\n");
        return true;
    }
    timer.dismiss();
    res = HttpResponse{};
    return false;
}

}  // namespace server
