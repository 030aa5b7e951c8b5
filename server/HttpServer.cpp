#include "server/HttpServer.h"

#include "platform/engine/Log.h"
#include "server/HttpBodyBudget.h"
#include "server/HttpRequestReader.h"
#include "server/HttpResponseWriter.h"
#include "server/HttpWorkerPool.h"
#include "server/metrics/Metrics.h"
#include "server/metrics/RequestMetrics.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// After the last answer of a connection, unread input is drained for a
// while so the kernel does not reset the connection before the client has
// read that answer.
constexpr std::size_t kLingerBytes = 1 << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// New connections go to the fewest network threads that give each at most
// this many: a thread serving several connections finds more than one
// ready per wake-up, where fifteen threads for 32 connections each woke for
// almost every request (CPU per configuration request 1.2x nginx's). Under
// more load every thread takes part.
constexpr int kConnectionsPerIoThread = 8;

// Turns fractional seconds from the limits into clock ticks, so 0.25 gives 250 ms.
Clock::duration seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

class Connection;

// One network thread with its own event loop and the connections it serves
// (a connection never moves between threads, so it needs no lock).
struct IoThread {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    asio::steady_timer sweep{context};
    std::list<std::shared_ptr<Connection>> connections;
    std::atomic<int> open{0};  // connections.size(), for the acceptor to read
    std::thread thread;
};

class HttpServer::Transport {
public:
    Transport(HttpServer& owner, const ServerLimits& limits)
        : owner_(owner),
          limits_(limits),
          budget_(limits.maxBodyBytesInFlight),
          io_(static_cast<std::size_t>(limits.resolvedIoThreads())),
          acceptor_(io_[0].context),
          acceptRetry_(io_[0].context),
          pool_(limits.resolvedWorkerThreads(), limits.maxQueuedRequests) {
        const double shortest = std::min({limits.requestTimeoutSeconds, limits.idleTimeoutSeconds,
                                          limits.writeTimeoutSeconds});
        sweepEvery_ = std::clamp(seconds(shortest / 4), Clock::duration(std::chrono::milliseconds(10)),
                                 Clock::duration(std::chrono::milliseconds(250)));
    }

    bool listen(const std::string& host, int port, std::string& error, int& bound);
    void run();
    void stop();

    const ServerLimits& limits() const { return limits_; }
    const HttpRouter& router() const { return owner_.router_; }
    HttpWorkerPool& pool() { return pool_; }
    HttpBodyBudget& budget() { return budget_; }
    void logRequest(std::string_view addr, std::string_view method, std::string_view path, int status,
                    std::size_t bytes) {
        const std::string statusText = std::to_string(status), bytesText = std::to_string(bytes);
        const engine::log::Field fields[] = {{"remote", addr},
                                             {"method", method},
                                             {"path", path},
                                             {"status", statusText, true},
                                             {"bytes", bytesText, true}};
        engine::log::write(owner_.requestLogLevel_.load(std::memory_order_relaxed),
                           requestLogLine(addr, method, path, status, bytes), fields);
        metrics::countAnswer(status);
    }
    // One fewer connection from `address`.
    void released(const std::string& address);

private:
    void accept();
    // The thread for the next connection: the one serving fewest among as
    // many as the open connections need.
    IoThread& leastLoadedIo();
    void onAccepted(const error_code& ec, tcp::socket socket, IoThread& io);
    void scheduleSweep(IoThread& io);

    HttpServer& owner_;
    const ServerLimits limits_;
    HttpBodyBudget budget_;  // before the connections, which give back to it as they go
    std::vector<IoThread> io_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    HttpWorkerPool pool_;
    Clock::duration sweepEvery_{};
    int maxConnections_ = 0;

    std::mutex countMutex_;
    int total_ = 0;
    std::unordered_map<std::string, int> perAddress_;
    // Last, so they stop reading before what they read goes.
    metrics::GaugeHandle connectionsGauge_ =
        metrics::Registry::global().gauge("airstrafe_http_open_connections", "Open HTTP connections", [this] {
            std::lock_guard lock(countMutex_);
            return static_cast<double>(total_);
        });
    metrics::GaugeHandle queueGauge_ = metrics::Registry::global().gauge(
        "airstrafe_http_worker_queue_depth", "Requests waiting for a worker thread",
        [this] { return static_cast<double>(pool_.queued()); });
};

// One client connection: reads a request, answers it (on this thread or
// via a worker), then reads the next, so pipelined requests are answered
// in order. A deadline per phase bounds how long a client may hold it.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The buffer limit leaves one read chunk beyond the largest header: 8192 header bytes would
    // give 8192 + 16384 = 24576. It also lets drain() prepare a full chunk once the buffer is
    // empty.
    Connection(HttpServer::Transport& transport, IoThread& io, tcp::socket socket, std::string address)
        : transport_(transport),
          limits_(transport.limits()),
          io_(io),
          socket_(std::move(socket)),
          address_(std::move(address)),
          in_(limits_.maxHeaderBytes + kReadChunk) {}

    // On the connection's thread.
    void start(std::list<std::shared_ptr<Connection>>::iterator self) {
        // The connection must already be in the list and owned by a shared_ptr: close() erases
        // through this iterator, and waitReadable() calls shared_from_this().
        self_ = self;
        error_code ec;
        socket_.non_blocking(true, ec);
        // Sends small answers at once instead of holding them until earlier data is acknowledged.
        socket_.set_option(tcp::no_delay(true), ec);
        becomeIdle();
        waitReadable();
    }

    void checkDeadline(Clock::time_point now) {
        if (now < deadline_) return;
        switch (phase_) {
            case Phase::Reading:
                // Still possible to say why: 408, then close (unless half a
                // "100 Continue" may be out already).
                if (continuePending_) return close();
                cancelWait();
                refuse(408);
                break;
            case Phase::Idle:
            case Phase::Writing:
            case Phase::Lingering: close(); break;
            case Phase::Admitting:
            case Phase::Handling:
            case Phase::Closed: break;
        }
    }

    // Idle for a while with nothing buffered: give the read buffer back, so
    // thousands of idle connections hold almost nothing.
    void trim(Clock::time_point now) {
        // The capacity test makes later sweeps pass over a buffer that has already been given
        // back.
        if (phase_ == Phase::Idle && in_.size() == 0 && in_.capacity() > 0 && now - idleSince_ > sweepGrace())
            in_.shrink_to_fit();
    }

    void close() {
        if (phase_ == Phase::Closed) return;
        auto keep = shared_from_this();
        phase_ = Phase::Closed;
        error_code ec;
        socket_.close(ec);
        response_ = {};
        transport_.released(address_);
        io_.open.fetch_sub(1, std::memory_order_relaxed);
        io_.connections.erase(self_);
    }

private:
    enum class Phase { Idle, Reading, Admitting, Handling, Writing, Lingering, Closed };

    // Spares a client that sends requests in quick succession from having its buffer freed and
    // allocated again between them.
    static Clock::duration sweepGrace() { return std::chrono::seconds(1); }

    void becomeIdle() {
        phase_ = Phase::Idle;
        idleSince_ = Clock::now();
        deadline_ = idleSince_ + seconds(limits_.idleTimeoutSeconds);
    }

    // Sets one deadline for the whole request. Later reads do not move it, so a client sending a
    // byte at a time still runs into it.
    void beginReading() {
        phase_ = Phase::Reading;
        deadline_ = Clock::now() + seconds(limits_.requestTimeoutSeconds);
    }

    // Waits for readiness without handing over a buffer, which is what allows trim() to free it
    // meanwhile. The captured pointer keeps the connection alive until the handler has run.
    void waitReadable() {
        waiting_ = true;
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const error_code& ec) {
            self->waiting_ = false;
            self->onReadable(ec);
        });
    }

    void cancelWait() {
        if (!waiting_) return;
        error_code ec;
        socket_.cancel(ec);
    }

    void onReadable(const error_code& ec) {
        if (phase_ == Phase::Lingering) return drain(ec);
        if (phase_ != Phase::Idle && phase_ != Phase::Reading) return;  // a time-out took over
        if (ec) return close();
        // Asking prepare() for more than the room left would make the buffer throw, so the read is
        // cut to whichever is smaller.
        const std::size_t room = in_.max_size() - in_.size();
        error_code rec;
        const std::size_t n = socket_.read_some(in_.prepare(std::min(room, kReadChunk)), rec);
        // Readiness can be reported with nothing to read; wait again rather than treat it as an
        // error.
        if (rec == asio::error::would_block || rec == asio::error::try_again) return waitReadable();
        if (rec || n == 0) return close();  // the client left (or reset)
        in_.commit(n);
        process();
    }

    void process() {
        if (!reader_) reader_.emplace(limits_, transport_.router(), &transport_.budget());
        const auto data = in_.data();
        const std::size_t used = reader_->feed(std::string_view(static_cast<const char*>(data.data()), data.size()));
        in_.consume(used);
        if (reader_->failed()) return refuse(reader_->errorStatus());
        if (reader_->started() && phase_ == Phase::Idle) beginReading();
        if (reader_->done()) return handle();
        if (reader_->awaitingAdmission()) return admit();
        if (reader_->expectsContinue() && !continueSent_) return sendContinue();
        if (in_.size() >= in_.max_size()) return refuse(reader_->headerDone() ? 400 : 431);
        waitReadable();
    }

    // No read wait is started until this write completes. Meanwhile continuePending_ tells
    // checkDeadline() that part of the line may be on the wire, where a 408 would land in the
    // middle of it.
    void sendContinue() {
        continueSent_ = true;
        continuePending_ = true;
        asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                          [self = shared_from_this()](const error_code& ec, std::size_t) {
                              self->continuePending_ = false;
                              // The deadline may have closed the connection while the line was
                              // being sent.
                              if (self->phase_ != Phase::Reading) return;
                              if (ec) return self->close();
                              self->waitReadable();
                          });
    }

    // The route checks the header before any of the body is read (or a
    // "100 Continue" asks for it): on a worker, since a token check may
    // read the storage. Meanwhile nothing reads from the socket.
    void admit() {
        const HttpRouter::Route* route = reader_->route();
        phase_ = Phase::Admitting;
        auto decided = [this](bool ok, HttpResponse res) {
            if (phase_ != Phase::Admitting) return;
            phase_ = Phase::Reading;
            if (!ok) return refuse(std::move(res));
            reader_->admit();
            process();
        };
        auto check = [route](const HttpRequest& header, HttpResponse& res) {
            try {
                return route->options.admit(header, res);
            } catch (...) {
                engine::log::error("server: " + route->method + " " + route->path + ": the header check failed");
                res = transportAnswer(500);
                return false;
            }
        };
        if (route->options.nonBlocking) {
            HttpResponse res;
            const bool ok = check(reader_->request(), res);
            return decided(ok, std::move(res));
        }
        if (route->options.admitFast) {
            HttpResponse res;
            std::optional<bool> ok;
            try {
                ok = route->options.admitFast(reader_->request(), res);
            } catch (...) {
                engine::log::error("server: " + route->method + " " + route->path + ": the header check failed");
                res = transportAnswer(500);
                ok = false;
            }
            if (ok) return decided(*ok, std::move(res));
        }
        auto job = [self = shared_from_this(), check, decided]() mutable {
            HttpResponse res;
            const bool ok = check(self->reader_->request(), res);
            auto& context = self->io_.context;
            asio::post(context, [self = std::move(self), decided, ok, res = std::move(res)]() mutable {
                decided(ok, std::move(res));
            });
        };
        if (!transport_.pool().submit(std::move(job))) {
            phase_ = Phase::Reading;
            refuse(503);
        }
    }

    void handle() {
        bodyHeld_ = reader_->takeHold();
        request_ = reader_->take();
        request_.remoteAddr = address_;
        head_ = request_.method == "HEAD";
        keepAlive_ = reader_->keepAlive() && ++requests_ < limits_.maxKeepAliveRequests;
        reader_.reset();
        continueSent_ = false;

        const HttpRouter& router = transport_.router();
        const auto* route = router.find(request_.method, request_.path);
        if (!route || route->options.nonBlocking) {
            HttpResponse res;
            router.dispatch(request_, res);
            return answer(std::move(res));
        }
        if (route->options.fast) {
            HttpResponse res;
            if (router.dispatchFast(*route, request_, res)) return answer(std::move(res));
        }
        phase_ = Phase::Handling;
        deadline_ = Clock::time_point::max();
        auto job = [self = shared_from_this()]() mutable {
            HttpResponse res;
            self->transport_.router().dispatch(self->request_, res);
            auto& context = self->io_.context;
            asio::post(context, [self = std::move(self), res = std::move(res)]() mutable {
                if (self->phase_ == Phase::Handling) self->answer(std::move(res));
            });
        };
        if (!transport_.pool().submit(std::move(job))) {
            keepAlive_ = false;
            answer(transportAnswer(503));
        }
    }

    // An answer the transport gives alone; the connection ends after it.
    void refuse(int status) { refuse(transportAnswer(status)); }
    void refuse(HttpResponse res) {
        if (reader_) {
            request_.method = reader_->request().method;
            request_.path = reader_->request().path;
            reader_.reset();
        }
        keepAlive_ = false;
        head_ = request_.method == "HEAD";
        answer(std::move(res));
    }

    void answer(HttpResponse res) {
        response_ = std::move(res);
        head_text_.clear();
        appendResponseHead(response_, keepAlive_, head_text_);
        body_ = head_ || !statusHasBody(response_.status) ? std::string_view() : response_.bodyView();
        transport_.logRequest(address_, request_.method, request_.path, response_.status, response_.bodySize());
        request_ = {};
        bodyHeld_.reset();
        phase_ = Phase::Writing;
        written_ = 0;
        deadline_ = Clock::now() + seconds(limits_.writeTimeoutSeconds);
        write();
    }

    // Gives what is left of head and body as two buffers, so one call can send both. With a head
    // of 100 bytes and a body of 50, written_ = 30 leaves 70 and 50; written_ = 120 leaves the
    // last 30 of the body.
    std::array<asio::const_buffer, 2> unwritten() const {
        if (written_ < head_text_.size())
            return {asio::buffer(head_text_.data() + written_, head_text_.size() - written_),
                    asio::buffer(body_.data(), body_.size())};
        const std::size_t into = written_ - head_text_.size();
        return {asio::buffer(body_.data() + into, body_.size() - into), asio::const_buffer()};
    }

    void write() {
        // Most answers fit the socket buffer at once: try without waiting.
        for (;;) {
            error_code ec;
            const std::size_t n = socket_.write_some(unwritten(), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            if (ec) return close();
            // A partial write moves the mark, and the loop tries again until everything is out or
            // the socket is full.
            written_ += n;
            if (written_ == head_text_.size() + body_.size()) return written();
        }
        socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const error_code& ec) {
            if (self->phase_ != Phase::Writing) return;
            if (ec) return self->close();
            // Each time the socket accepts data again the time starts over, so the timeout limits
            // a stall and not the length of a large download.
            self->deadline_ = Clock::now() + seconds(self->limits_.writeTimeoutSeconds);
            self->write();
        });
    }

    void written() {
        // Lets go of the body now, so an idle connection does not hold on to a large or shared
        // one.
        response_ = {};
        body_ = {};
        if (!keepAlive_) return linger();
        if (in_.size() > 0) {
            // The next pipelined request is already here.
            beginReading();
            // Posted rather than called: process() can lead straight back here, so a long run of
            // pipelined requests would nest ever deeper and keep other connections of this loop
            // waiting.
            asio::post(io_.context, [self = shared_from_this()] {
                if (self->phase_ == Phase::Reading) self->process();
            });
            return;
        }
        becomeIdle();
        waitReadable();
    }

    void linger() {
        error_code ec;
        // Tells the client that nothing more will come, while its own input can still be read.
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        phase_ = Phase::Lingering;
        // Set once and not renewed by drain(), so a client that keeps sending is still cut off.
        deadline_ = Clock::now() + kLingerTime;
        lingered_ = 0;
        in_.consume(in_.size());
        waitReadable();
    }

    void drain(const error_code& ec) {
        if (ec) return close();
        for (;;) {
            error_code rec;
            // The bytes are not committed, so each read overwrites the last and the buffer does
            // not grow.
            const std::size_t n = socket_.read_some(in_.prepare(kReadChunk), rec);
            if (rec == asio::error::would_block || rec == asio::error::try_again) break;
            if (rec || n == 0) return close();
            lingered_ += n;
            // 64 full chunks of 16 KiB make exactly 1 MiB and still pass; one byte more closes the
            // connection.
            if (lingered_ > kLingerBytes) return close();
        }
        waitReadable();
    }

    HttpServer::Transport& transport_;
    const ServerLimits& limits_;
    IoThread& io_;
    tcp::socket socket_;
    const std::string address_;
    std::list<std::shared_ptr<Connection>>::iterator self_;

    Phase phase_ = Phase::Idle;
    Clock::time_point deadline_{};
    Clock::time_point idleSince_{};
    bool waiting_ = false;

    boost::beast::flat_buffer in_;
    std::optional<HttpRequestReader> reader_;
    bool continueSent_ = false;
    bool continuePending_ = false;
    int requests_ = 0;
    std::size_t lingered_ = 0;

    HttpRequest request_;  // read by a worker while Handling
    HttpBodyHold bodyHeld_;  // the budget's bytes for request_'s body
    bool head_ = false;
    bool keepAlive_ = true;
    HttpResponse response_;  // owns the body being written (shared bodies too)
    std::string head_text_;
    std::string_view body_;
    std::size_t written_ = 0;
};

// Opens the listening socket before any network thread runs. Returns false with a message in
// `error`, or true with the port in `bound`.
bool HttpServer::Transport::listen(const std::string& host, int port, std::string& error, int& bound) {
    const std::string where = host + ":" + std::to_string(port);
    error_code ec;
    tcp::endpoint endpoint;
    // A literal address is used directly; anything else is resolved as a name, and the first
    // result is taken.
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(io_[0].context);
        const auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) {
            error = "cannot listen on " + where + ": unknown host";
            return false;
        }
        endpoint = found.begin()->endpoint();
    }
    acceptor_.open(endpoint.protocol(), ec);
    // SO_REUSEADDR lets a restarted server bind while old connections
    // linger in TIME_WAIT; SO_REUSEPORT stays off, so a second server can
    // never bind the same port and silently take half the traffic.
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(limits_.listenBacklog, ec);
    if (ec) {
        error = "cannot listen on " + where + ": " + ec.message();
        return false;
    }
    // Read back from the socket, because port 0 lets the system choose one.
    bound = acceptor_.local_endpoint(ec).port();
    acceptor_.non_blocking(true, ec);

    // Each connection needs a descriptor: stay below the process limit, so
    // accept never fails for want of one.
    maxConnections_ = limits_.maxConnections;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        // Capped at 1 << 30 so the value fits an int, with 64 descriptors kept for other uses: a
        // limit of 1024 leaves 960 connections. The floor of 16 below keeps the result positive
        // when the limit is under 64.
        const int room = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 30)) - 64;
        if (room < maxConnections_) {
            maxConnections_ = std::max(16, room);
            engine::log::warn("server: the open file limit (" + std::to_string(files.rlim_cur) +
                              ") allows only " + std::to_string(maxConnections_) + " connections");
        }
    }
    return true;
}

void HttpServer::Transport::run() {
    for (auto& io : io_) {
        // Armed before the thread starts, so the loop has its sweep from the beginning.
        scheduleSweep(io);
        io.thread = std::thread([&io] {
            // An exception from a handler leaves run() without stopping the context, so calling it
            // again goes on with the remaining work. A normal return means the loop was stopped.
            for (;;) {
                try {
                    io.context.run();
                    return;
                } catch (const std::exception& e) {
                    engine::log::error(std::string("server: network thread: ") + e.what());
                }
            }
        });
    }
    // Posted so that the acceptor and nextIo_ are used on the first loop from here on.
    asio::post(io_[0].context, [this] { accept(); });
}

void HttpServer::Transport::scheduleSweep(IoThread& io) {
    io.sweep.expires_after(sweepEvery_);
    io.sweep.async_wait([this, &io](const error_code& ec) {
        if (ec) return;
        const auto now = Clock::now();
        // The copied pointer also keeps a connection that has just been closed alive for the
        // trim() call, which then does nothing.
        for (auto it = io.connections.begin(); it != io.connections.end();) {
            // A deadline may close (and unlist) the connection.
            auto connection = *it++;
            connection->checkDeadline(now);
            connection->trim(now);
        }
        scheduleSweep(io);
    });
}

void HttpServer::Transport::accept() {
    IoThread& target = leastLoadedIo();
    acceptor_.async_accept(target.context, [this, &target](const error_code& ec, tcp::socket socket) {
        onAccepted(ec, std::move(socket), target);
    });
}

IoThread& HttpServer::Transport::leastLoadedIo() {
    int total = 0;
    for (const auto& io : io_) total += io.open.load(std::memory_order_relaxed);
    const std::size_t used = std::clamp<std::size_t>(
        static_cast<std::size_t>(total / kConnectionsPerIoThread + 1), 1, io_.size());
    IoThread* best = &io_[0];
    for (std::size_t i = 1; i < used; ++i)
        if (io_[i].open.load(std::memory_order_relaxed) < best->open.load(std::memory_order_relaxed)) best = &io_[i];
    return *best;
}

void HttpServer::Transport::onAccepted(const error_code& ec, tcp::socket socket, IoThread& io) {
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
        // Out of descriptors or memory for a moment: wait, then go on.
        engine::log::warn("server: accept failed: " + ec.message());
        acceptRetry_.expires_after(std::chrono::milliseconds(50));
        acceptRetry_.async_wait([this](const error_code& wec) {
            if (!wec) accept();
        });
        return;
    }
    error_code pec;
    const auto peer = socket.remote_endpoint(pec);
    std::string address = pec ? std::string("?") : peer.address().to_string();
    bool admitted = false;
    {
        std::lock_guard lock(countMutex_);
        int& fromThere = perAddress_[address];
        const bool addressFull =
            limits_.maxConnectionsPerAddress > 0 && fromThere >= limits_.maxConnectionsPerAddress;
        if (total_ < maxConnections_ && !addressFull) {
            ++total_;
            ++fromThere;
            admitted = true;
        } else if (fromThere == 0) {
            perAddress_.erase(address);
        }
    }
    if (!admitted) {
        // Said at once, without reading: the client has likely sent nothing yet.
        std::string text;
        const HttpResponse busy = transportAnswer(503);
        appendResponseHead(busy, false, text);
        text += busy.body;
        error_code wec;
        socket.non_blocking(true, wec);
        socket.write_some(asio::buffer(text), wec);
        socket.shutdown(tcp::socket::shutdown_both, wec);
        socket.close(wec);
        logRequest(address, "-", "-", 503, busy.body.size());
    } else {
        // Counted now, so the next connections of a burst see it.
        io.open.fetch_add(1, std::memory_order_relaxed);
        // The socket belongs to the thread that will serve it.
        asio::post(io.context, [this, &io, address = std::move(address), socket = std::move(socket)]() mutable {
            io.connections.push_front(std::make_shared<Connection>(*this, io, std::move(socket), address));
            io.connections.front()->start(io.connections.begin());
        });
    }
    accept();
}

void HttpServer::Transport::released(const std::string& address) {
    std::lock_guard lock(countMutex_);
    --total_;
    const auto it = perAddress_.find(address);
    // Removing the entry at zero keeps the map to addresses that still have connections.
    if (it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
}

// The order matters. The loops are stopped and joined first, so that this thread alone touches the
// connections; then the pool ends while the contexts its jobs post to still exist; the remaining
// connections are closed last. It also works after a failed listen(), when no thread was started.
void HttpServer::Transport::stop() {
    for (auto& io : io_) io.context.stop();
    for (auto& io : io_)
        if (io.thread.joinable()) io.thread.join();
    // Handlers still running finish; their answers go nowhere.
    pool_.stop();
    error_code ec;
    acceptor_.close(ec);
    for (auto& io : io_) {
        while (!io.connections.empty()) io.connections.front()->close();
        io.sweep.cancel();
    }
}

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() { stop(); }

// Checks everything before building the transport, and stores it once it is listening and running,
// so a failed start leaves the server as it was, with the reason in `error`.
bool HttpServer::start(const std::string& host, int port, std::string& error) {
    if (running()) {
        error = "already running";
        return false;
    }
    if (port < 0 || port > 65535) {
        error = "port out of range: " + std::to_string(port);
        return false;
    }
    if (const std::string problem = limits_.check(); !problem.empty()) {
        error = "server limits: " + problem;
        return false;
    }
    auto transport = std::make_unique<Transport>(*this, limits_);
    int bound = 0;
    if (!transport->listen(host, port, error, bound)) {
        transport->stop();
        return false;
    }
    host_ = host;
    // The port actually bound, so baseUrl() is right even when port 0 was asked for.
    port_ = bound;
    transport->run();
    transport_ = std::move(transport);
    return true;
}

// Does nothing when the server is not started, so the destructor can call it after an explicit
// stop.
void HttpServer::stop() {
    if (!transport_) return;
    transport_->stop();
    transport_.reset();
}

std::size_t HttpServer::bodyBytesInFlight() const { return transport_ ? transport_->budget().held() : 0; }

std::uint64_t HttpServer::bodyBudgetRefusals() const {
    return transport_ ? transport_->budget().refusals() : 0;
}

std::string HttpServer::baseUrl() const {
    const bool v6 = host_.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

}  // namespace server
