// Any bytes as what one client sends down a connection: the server's own
// request reader, router, modules and answer writer, without the socket.
// Each input is read twice, all at once and in small pieces, the way a
// connection receives it; both must read the same requests and refuse the
// same input. Every request
// must be within the limits, and every answer head well-formed.
#include "platform/engine/Log.h"
#include "server/HttpRequestReader.h"
#include "server/HttpResponseWriter.h"
#include "server/ServerModules.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Small limits, so the fuzzer reaches them often.
server::ServerLimits fuzzLimits() {
    server::ServerLimits limits;
    limits.maxTargetBytes = 256;
    limits.maxHeaderBytes = 2048;
    limits.maxHeaderCount = 20;
    limits.ioThreads = 1;
    limits.workerThreads = 1;
    return limits;
}

// Every module of the server over a scratch data folder, as airstrafe-server
// runs them (its port stays unused).
struct Backend {
    std::filesystem::path data;
    server::ServerModules modules;
    server::ServerLimits limits = fuzzLimits();

    Backend() {
        engine::log::setLevel(engine::log::Level::Off);
        char folder[] = "/tmp/airstrafe-http-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        data = folder;
        server::ServerOptions options;
        options.dataDir = data.string();
        options.port = 0;
        options.limits = limits;
        std::string error;
        if (!modules.start(options, error)) std::abort();
    }
    ~Backend() {
        modules.stop();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    const server::HttpRouter& router() { return modules.http()->routes(); }
};

Backend& backend() {
    static Backend b;
    return b;
}

void checkHead(const std::string& head) {
    if (!head.starts_with("HTTP/1.1 ")) std::abort();
    if (head.find("\r\n\r\n") != head.size() - 4) std::abort();
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0') std::abort();
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) std::abort();  // no header of a client's making
    }
}

// What was read: each request in short, then the refusal, if any.
std::string readAll(std::string_view input, std::size_t piece, bool answer) {
    Backend& b = backend();
    const std::size_t bufferLimit = b.limits.maxHeaderBytes + 16 * 1024;  // as a connection holds
    std::string seen;
    std::string pending;
    std::size_t pos = 0;
    auto reader = std::make_unique<server::HttpRequestReader>(b.limits, b.router());
    for (;;) {
        pending.erase(0, reader->feed(pending));
        if (reader->failed()) {
            const int status = reader->errorStatus();
            if (status != 400 && status != 404 && status != 405 && status != 413 && status != 414 && status != 431)
                std::abort();
            // Which limit or fault is met first may depend on how the bytes
            // arrive (a long line of bad bytes: 400 or 414); that it is
            // refused may not.
            seen += "refused\n";
            std::string head;
            server::appendResponseHead(server::transportAnswer(status), false, head);
            checkHead(head);
            break;
        }
        if (reader->done()) {
            const bool keepAlive = reader->keepAlive();
            server::HttpRequest req = reader->take();
            const auto* route = b.router().find(req.method, req.path);
            if (req.body.size() > (route ? route->options.maxBody : 0)) std::abort();
            if (req.headers.size() > static_cast<std::size_t>(b.limits.maxHeaderCount)) std::abort();
            seen += req.method + " " + req.path + " ? " + req.query + " " + std::to_string(req.headers.size()) +
                    " " + std::to_string(req.body.size()) + (keepAlive ? " keep\n" : " close\n");
            if (answer) {
                server::HttpResponse res;
                b.router().dispatch(req, res);
                std::string head;
                server::appendResponseHead(res, keepAlive, head);
                checkHead(head);
            }
            if (!keepAlive) break;
            reader = std::make_unique<server::HttpRequestReader>(b.limits, b.router());
            continue;
        }
        if (pending.size() >= bufferLimit) {
            seen += "buffer full\n";
            break;
        }
        if (pos >= input.size()) break;  // the client stops sending
        const std::size_t take = std::min({piece, bufferLimit - pending.size(), input.size() - pos});
        pending.append(input.substr(pos, take));
        pos += take;
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string whole = readAll(input, input.size() + 1, true);
    const std::string pieces = readAll(input, 1 + size % 13, false);
    // A header that arrives in pieces is searched for its end incrementally,
    // so a malformed one may still be waiting for more (until the header
    // limit or the time-out refuses it) where the whole one was refused at
    // once: what both read must agree up to there.
    const bool agree = whole.size() >= pieces.size() ? whole.starts_with(pieces) : pieces.starts_with(whole);
    if (!agree) {
        if (std::getenv("HTTP_FUZZ_SHOW")) std::fprintf(stderr, "whole:\n%s\npieces:\n%s\n", whole.c_str(), pieces.c_str());
        std::abort();
    }
    return 0;
}
