/*
 * Turns each report into JSON text as it arrives, holds it in an outbox and posts the oldest ones
 * in batches. The poller registered with the engine drives this: poll first settles a finished
 * request through finishBatch, then starts another if something waits and the retry pause is over.
 * A batch's reports stay at the front of the outbox while their request runs, and add appends only
 * at the back, so finishBatch can remove them by count alone.
 */
#include "analytics/ServerAnalyticsSdk.h"

#include "analytics/ReportFormat.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/services/Services.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

namespace analytics {

namespace {

// Cuts a text to at most `limit` bytes without splitting a UTF-8 sequence.
std::string clip(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Steps back while the first byte cut off is a continuation byte. For "aé" (3 bytes) and limit
    // 2, byte 2 is one, so end becomes 1 and "a" remains.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
    return text.substr(0, end);
}

// Returns 32 random hex digits, within kMaxClientIdBytes. Each instance draws its own, which keeps
// sequence numbers that restart at 1 apart from those of earlier runs.
std::string makeClientId() {
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += digits[device() % 16u];
    return id;
}

}  // namespace

ServerAnalyticsSdk::ServerAnalyticsSdk(engine::Engine& engine, std::string baseUrl)
    : engine_(engine), baseUrl_(std::move(baseUrl)), clientId_(makeClientId()) {
    pollerId_ = engine_.addPoller([this] { poll(); });
}

ServerAnalyticsSdk::~ServerAnalyticsSdk() {
    // The engine may be gone by now, so its address is compared before the reference is used.
    if (engine::Engine::tryCurrent() == &engine_) engine_.removePoller(pollerId_);
    if (!outbox_.empty())
        engine::log::info("analytics: " + std::to_string(outbox_.size()) + " reports not delivered at exit");
}

void ServerAnalyticsSdk::onActivated(std::function<void()> done) {
    // Posted instead of called directly, so the caller finishes its own setup before the notice
    // arrives.
    if (done) services::mainThread().post(std::move(done));
}

void ServerAnalyticsSdk::reportEvent(const std::string& name, const EventParams& params) { add("event", name, params); }

void ServerAnalyticsSdk::reportError(const std::string& condition, const std::string& detail) {
    add("error", condition, EventParams{{"error", detail}});
}

void ServerAnalyticsSdk::add(const char* type, const std::string& name, const EventParams& params) {
    // Checked before a sequence number is taken, so dropped reports leave no gaps in the
    // numbering.
    if (outbox_.size() >= kMaxPending) {
        if (dropped_++ == 0) engine::log::warn("analytics: outbox full, new reports are dropped and counted");
        return;
    }
    nlohmann::json p = nlohmann::json::object();
    std::size_t n = 0;
    for (const auto& [key, value] : params) {
        // The map is sorted, so the first kMaxParams entries in key order are kept.
        if (n++ == wire::kMaxParams) break;
        p[clip(key, wire::kMaxParamKeyBytes)] = clip(value, wire::kMaxParamValueBytes);
    }
    const std::int64_t seq = nextSeq_++;
    nlohmann::json report = {{"seq", seq}, {"type", type}, {"name", clip(name, wire::kMaxNameBytes)}, {"params", p}};
    // With the replace handler, invalid UTF-8 in a game text becomes a replacement character; the
    // default handler would throw.
    outbox_.push_back({seq, report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

void ServerAnalyticsSdk::poll() {
    if (inFlight_ && inFlight_->done()) finishBatch();
    if (!inFlight_ && (!outbox_.empty() || dropped_ > droppedConfirmed_) &&
        std::chrono::steady_clock::now() >= nextAttempt_)
        startBatch();
}

void ServerAnalyticsSdk::startBatch() {
    http::Client* client = http::Client::current();
    // The outbox stays as it is and poll tries again on a later frame.
    if (!client || baseUrl_.empty()) return;
    std::string reports;
    std::size_t count = 0;
    for (const Report& r : outbox_) {
        if (count == wire::kMaxReportsPerBatch) break;
        // The 1 is the comma: after 16000 bytes a report of 383 still fits the 16384 budget, one
        // of 384 does not. The first report skips the test, since one that failed it would block
        // the outbox for good.
        if (count > 0 && reports.size() + r.json.size() + 1 > wire::kBatchJsonBudget) break;
        if (count > 0) reports += ',';
        reports += r.json;
        ++count;
    }
    // Remembers the count this batch carries; drops that happen while it is under way stay
    // unconfirmed and go with a later one.
    droppedInFlight_ = dropped_;
    const std::string batch = "{\"client\":\"" + clientId_ + "\",\"dropped\":" + std::to_string(dropped_) +
                              ",\"reports\":[" + reports + "]}";
    http::Options options;
    options.timeoutSeconds = 10.0;
    inFlight_ = client->postForm(baseUrl_ + wire::kReportsPath, {{wire::kBatchField, batch}}, options);
    inFlightCount_ = count;
}

void ServerAnalyticsSdk::finishBatch() {
    std::shared_ptr<http::Request> done = std::move(inFlight_);
    inFlight_.reset();
    const bool refused = done->responded() && done->status() >= 400 && done->status() < 500;
    if (done->ok() || refused) {
        if (refused)
            engine::log::error("analytics: the server refused " + std::to_string(inFlightCount_) +
                               " reports (status " + std::to_string(done->status()) + "); they are dropped");
        const auto n = static_cast<std::ptrdiff_t>(std::min(inFlightCount_, outbox_.size()));
        outbox_.erase(outbox_.begin(), outbox_.begin() + n);
        droppedConfirmed_ = droppedInFlight_;
        retrySeconds_ = 0.0;
        nextAttempt_ = {};
        return;
    }
    // Successive failures give pauses of 1, 2, 4, 8, 16 and then 30 s. The outbox is untouched, so
    // the next batch starts with the same reports and sequence numbers, though it may also take in
    // newer ones.
    retrySeconds_ = retrySeconds_ == 0.0 ? kFirstRetrySeconds : std::min(retrySeconds_ * 2.0, kMaxRetrySeconds);
    nextAttempt_ = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(retrySeconds_));
    engine::log::debug("analytics: intake unreachable (" +
                       (done->error().empty() ? "status " + std::to_string(done->status()) : done->error()) +
                       "), " + std::to_string(outbox_.size()) + " reports wait");
}

}  // namespace analytics
