// The analytics SDK of the game: reports go to the analytics intake of
// airstrafe-server (analytics/ReportFormat.h) over the platform's web client.
//
// Every report handed over is kept in an outbox until the server has
// confirmed it; batches leave one at a time, and a batch that fails (no
// answer, a 5xx) is sent again after a growing pause (1 s doubling to 30 s),
// so a server that is down for a while loses nothing once it is back. Each
// report carries a sequence number, so a batch that arrived although its
// answer was lost is not stored twice.
//
// The outbox is bounded at kMaxPending reports (at one report a second that
// is close to three hours offline): beyond it new reports are dropped, counted,
// and the count travels with the next batch so the server knows what was
// lost. A batch the server refuses as malformed (4xx) is logged and dropped
// too, since sending it again cannot succeed. Nothing is stored on the
// device: what is still in the outbox when the program ends is lost.
//
// The SDK counts as activated at once (on the next frame).
#pragma once

#include "analytics/AnalyticsSdk.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace engine {
class Engine;
}
namespace http {
class Request;
}

namespace analytics {

class ServerAnalyticsSdk : public AnalyticsSdk {
public:
    static constexpr std::size_t kMaxPending = 10000;
    static constexpr double kFirstRetrySeconds = 1.0;
    static constexpr double kMaxRetrySeconds = 30.0;

    // `baseUrl` is the intake's address ending in '/' (the analytics_url
    // setting). Polled by the engine every frame while both live.
    ServerAnalyticsSdk(engine::Engine& engine, std::string baseUrl);
    ~ServerAnalyticsSdk() override;

    void onActivated(std::function<void()> done) override;
    void reportEvent(const std::string& name, const EventParams& params) override;
    void reportError(const std::string& condition, const std::string& detail) override;

    std::size_t pending() const { return outbox_.size(); }  // not yet confirmed
    std::uint64_t dropped() const { return dropped_; }      // lost at the bound
    const std::string& clientId() const { return clientId_; }

    // Advances the outbox; the engine calls it in frame step 1.
    void poll();

private:
    struct Report {
        std::int64_t seq;
        std::string json;  // the report's JSON object text
    };
    void add(const char* type, const std::string& name, const EventParams& params);
    void startBatch();
    void finishBatch();

    engine::Engine& engine_;
    int pollerId_ = 0;
    std::string baseUrl_;
    std::string clientId_;
    std::deque<Report> outbox_;
    std::int64_t nextSeq_ = 1;
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedConfirmed_ = 0;  // the count the server has acknowledged
    std::uint64_t droppedInFlight_ = 0;
    std::shared_ptr<http::Request> inFlight_;
    std::size_t inFlightCount_ = 0;
    double retrySeconds_ = 0.0;
    std::chrono::steady_clock::time_point nextAttempt_{};
};

}  // namespace analytics
