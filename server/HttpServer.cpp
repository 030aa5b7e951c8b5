#include "server/HttpServer.h"

#include "platform/engine/Log.h"
#include "server/HttpDate.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>

namespace server {

struct HttpServer::Transport {
    httplib::Server server;
};

namespace {

void setDate(httplib::Response& res) {
    if (!res.has_header("Date")) res.set_header("Date", imfFixdateNow());
}

HttpRequest toRequest(const httplib::Request& in) {
    HttpRequest req;
    req.method = in.method;
    req.path = in.path;
    const auto q = in.target.find('?');
    if (q != std::string::npos) req.query = in.target.substr(q + 1);
    req.remoteAddr = in.remote_addr;
    for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, v);
    parseUrlEncoded(req.query, req.params);
    if (in.get_header_value("Content-Type").find("application/x-www-form-urlencoded") != std::string::npos)
        parseUrlEncoded(in.body, req.params);
    req.body = in.body;
    return req;
}

void fromResponse(const HttpResponse& in, httplib::Response& out) {
    out.status = in.status;
    for (const auto& [k, v] : in.headers) out.set_header(k, v);
    const auto body = in.bodyView();
    out.set_content(body.data(), body.size(), in.contentType.c_str());
}

}  // namespace

HttpServer::HttpServer() : transport_(std::make_unique<Transport>()) {
    auto& s = transport_->server;
    // Every request goes through our router; httplib only carries the bytes.
    const auto route = [this](const httplib::Request& in, httplib::Response& out) {
        HttpResponse res;
        router_.dispatch(toRequest(in), res);
        fromResponse(res, out);
        setDate(out);
    };
    s.Get(".*", route);
    s.Post(".*", route);
    s.Put(".*", route);
    s.Delete(".*", route);
    s.Patch(".*", route);
    s.Options(".*", route);
    // Answers that skip routing (unparsable requests, errors) get the date here.
    s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) { setDate(res); });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        setDate(res);
        if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain");
    });
    s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        engine::log::error("server: " + req.method + " " + req.path + " failed: " + what);
        res.status = 500;
        setDate(res);
        res.set_content("internal error\n", "text/plain");
    });
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        engine::log::write(requestLogLevel_.load(), "server: " + req.remote_addr + " " + req.method + " " +
                                                        req.path + " " + std::to_string(res.status) + " " +
                                                        std::to_string(res.body.size()));
    });
    // SO_REUSEADDR only: httplib's default adds SO_REUSEPORT, which lets a
    // second server bind the same port and silently take half the traffic.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(1 << 20);
    // Keep-alive saves a handshake per poll; a short idle limit keeps stop()
    // quick, since it waits for idle connections to time out.
    s.set_keep_alive_max_count(1000);
    s.set_keep_alive_timeout(1);
    // Answers are small: without this, Nagle and delayed ACKs hold each
    // keep-alive answer back by ~40 ms.
    s.set_tcp_nodelay(true);
}

HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(const std::string& host, int port, std::string& error) {
    if (running()) {
        error = "already running";
        return false;
    }
    if (port < 0 || port > 65535) {
        error = "port out of range: " + std::to_string(port);
        return false;
    }
    auto& server = transport_->server;
    int bound = 0;
    if (port == 0) {
        bound = server.bind_to_any_port(host);
        if (bound <= 0) bound = -1;
    } else {
        bound = server.bind_to_port(host, port) ? port : -1;
    }
    if (bound < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    host_ = host;
    port_ = bound;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    // stop() is only heard once the accept loop runs.
    while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (*ended) {
        thread_.join();
        error = "the server on " + host + ":" + std::to_string(bound) + " ended at once";
        return false;
    }
    return true;
}

void HttpServer::stop() {
    if (!thread_.joinable()) return;
    transport_->server.stop();
    thread_.join();
}

std::string HttpServer::baseUrl() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

}  // namespace server
