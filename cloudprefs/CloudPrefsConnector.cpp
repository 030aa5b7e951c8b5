/*
 * Turns each query into an HTTP GET run by a coroutine and reports its outcome through
 * responseCallback. SendQuery builds the address at once and starts runQuery, which waits for its
 * ticket to be served, polls the request frame by frame and raises the callback with the body or
 * an error text. Instance() and awake() keep a single registered connector, and onDestroy()
 * withdraws it and tells CloudPrefs.
 */
#include "cloudprefs/CloudPrefsConnector.h"

#include "cloudprefs/CloudPrefs.h"
#include "cloudprefs/Uuid.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpClient.h"
#include "remote/ClientSecrets.h"

#include <array>
#include <charconv>

namespace {

engine::Ref<CloudPrefsConnector>& registeredInstance() {
    static engine::Ref<CloudPrefsConnector> instance;
    return instance;
}

// Seconds as the shortest text that reads back the same ("0.5", "60").
std::string secondsText(float seconds) {
    std::array<char, 32> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), seconds);
    return ec == std::errc() ? std::string(buf.data(), end) : std::to_string(seconds);
}

}  // namespace

const char* queryTypeName(QueryType type) {
    switch (type) {
        case QueryType::HKEY: return "HKEY";
        case QueryType::SVAL: return "SVAL";
        case QueryType::GVAL: return "GVAL";
        case QueryType::DKEY: return "DKEY";
        case QueryType::DALL: return "DALL";
        case QueryType::UPDT: return "UPDT";
    }
    return "";
}

// Both values are copied here, so later changes to the settings do not reach an existing
// connector.
CloudPrefsConnector::CloudPrefsConnector()
    : webServiceUrl(core::settings().services.cloudPrefsUrl), password(remote::clientSecrets().cloudPrefsPassword) {}

CloudPrefsConnector* CloudPrefsConnector::Instance() {
    // The registered_ check rejects a connector whose onDestroy has already run, even if the
    // reference still leads to it.
    if (CloudPrefsConnector* c = registeredInstance().get(); c && c->registered_) return c;
    engine::Engine& e = engine::Engine::current();
    engine::GameObject& holder = e.createObject("CloudPrefsConnector");
    e.dontDestroyOnLoad(holder);
    auto& connector = holder.addComponent<CloudPrefsConnector>();
    // Makes sure the connector is registered before it is returned. If awake() runs again later,
    // it returns at its first check.
    if (!connector.registered_) connector.awake();
    return &connector;
}

std::string CloudPrefsConnector::GetErrorString() {
    CloudPrefsConnector* c = Instance();
    return c ? c->errorCode : std::string("PRFSCLD_ERROR.");
}

void CloudPrefsConnector::awake() {
    if (registered_) return;
    if (CloudPrefsConnector* other = registeredInstance().get(); other && other != this && other->registered_) {
        // One connector per game: a second one takes itself out.
        setEnabled(false);
        return;
    }
    registeredInstance() = this;
    registered_ = true;
}

void CloudPrefsConnector::start() {
    if (!registered_) return;
    responseCallback.addListener([this](std::string answer, QueryType) {
        setStatus("Response from server: \n" + answer);
    });
}

void CloudPrefsConnector::onDestroy() {
    CloudPrefs::connectorGone(this);
    // A second connector that disabled itself never had registered_ set, so its end leaves the
    // real registration in place.
    if (registered_ && registeredInstance().get() == this) registeredInstance() = nullptr;
    registered_ = false;
}

void CloudPrefsConnector::setStatus(std::string status) {
    currentStatus = std::move(status);
    if (debugMode) engine::log::info("CloudPrefs: " + currentStatus);
}

std::string CloudPrefsConnector::requestUrl(QueryType action, const std::string& key, const std::string& value,
                                            const std::string& type) const {
    using cloudprefs::percentEncode;
    // uID() may create and store the installation's id here, on the first query. A DKEY for "my
    // key" ends in "&key=my%20key" and has no value or type part.
    std::string url = webServiceUrl + "?pass=" + percentEncode(password) + "&action=" + queryTypeName(action) +
                      "&uid=" + percentEncode(CloudPrefs::uID());
    if (!key.empty()) url += "&key=" + percentEncode(key);
    if (!value.empty()) url += "&value=" + percentEncode(value);
    if (!type.empty()) url += "&type=" + percentEncode(type);
    return url;
}

void CloudPrefsConnector::SendQuery(QueryType action, const std::string& key, const std::string& value,
                                    const std::string& type) {
    // The address is complete before the routine has to wait, so later changes to the buffer do
    // not alter a queued query.
    switch (action) {
        case QueryType::SVAL: startRoutine(runQuery(action, requestUrl(action, key, value, type))); break;
        case QueryType::DKEY: startRoutine(runQuery(action, requestUrl(action, key, {}, {}))); break;
        case QueryType::DALL:
        case QueryType::UPDT: startRoutine(runQuery(action, requestUrl(action, {}, {}, {}))); break;
        default: setStatus("Unrecognized query."); break;
    }
}

namespace {

// Hands the turn to the next query however this one ends (also when its
// object goes and the routine is dropped).
struct Turn {
    std::shared_ptr<void> queue;
    std::uint64_t* serving;
    ~Turn() { ++*serving; }
};

}  // namespace

engine::Routine CloudPrefsConnector::runQuery(QueryType action, std::string url) {
    const std::shared_ptr<Queue> queue = queue_;
    // Tickets count up from 0 and serving names the one allowed to run. With tickets 0, 1 and 2
    // issued, ticket 1 waits until the end of query 0 raises serving to 1. The Turn is made only
    // after the wait, so a waiting query cannot advance the queue.
    const std::uint64_t ticket = queue->issued++;
    while (queue->serving != ticket) co_await engine::NextFrame{};
    const Turn turn{queue, &queue->serving};

    setStatus("Establishing Connection at URL " + webServiceUrl);
    http::RequestPtr request;
    if (http::Client* client = http::Client::current()) {
        http::Options options;
        // The frame-time limit below decides; the transfer's own limit only
        // keeps an abandoned request from lingering.
        options.timeoutSeconds = static_cast<double>(timeOutLimit) + 5.0;
        request = client->get(url, options);
    }
    // Starts at 0 once the turn has come, so time spent waiting in the queue does not count
    // towards the limit.
    float elapsed = 0.0f;
    while (request && !request->done()) {
        co_await engine::NextFrame{};
        // Checked again after the frame, so a request that finished during it counts as answered
        // even if that frame would have passed the limit.
        if (request->done()) break;
        elapsed += engine().time().deltaTime();
        if (elapsed >= timeOutLimit) {
            const std::string text = "Operation time out, connection aborted.";
            setStatus(text);
            responseCallback.invoke(errorCode + text, action);
            co_return;
        }
    }
    if (!request) co_await engine::NextFrame{};  // answers never arrive inside the call

    if (request && request->ok()) {
        setStatus("Connection established after " + secondsText(elapsed) + " seconds.");
        responseCallback.invoke(request->body(), action);
        co_return;
    }
    // Separates having no client, getting no response at all, and getting a response with a
    // failing status, which reads like "HTTP 404".
    std::string error;
    if (!request)
        error = "no web client";
    else if (!request->responded())
        error = request->error().empty() ? "no answer" : request->error();
    else
        error = "HTTP " + std::to_string(request->status());
    setStatus("Connection error after " + secondsText(elapsed) + " seconds: " + error);
    responseCallback.invoke(errorCode + error, action);
}
