#include "remote/SaveGameClient.h"

#include "platform/http/HttpClient.h"

#include <nlohmann/json.hpp>

namespace remote {

SaveGameClient::SaveGameClient(std::string url, std::string secretKey, std::string username, std::string password)
    : url_(std::move(url)),
      secretKey_(std::move(secretKey)),
      username_(std::move(username)),
      password_(std::move(password)) {}

engine::WaitUntil SaveGameClient::store(const std::string& id, const std::string& value) {
    return send("save", id, &value);
}

engine::WaitUntil SaveGameClient::fetch(const std::string& id) { return send("load", id, nullptr); }

engine::WaitUntil SaveGameClient::send(const std::string& action, const std::string& id, const std::string* value) {
    action_ = action;
    parsed_ = false;
    http::Client* client = http::Client::current();
    // The request stays null here, which done() counts as finished, and the returned wait is
    // already true: the caller goes on at once and finds the failure through isNetworkError().
    if (!client) {
        localError_ = "no web client";
        request_.reset();
        return engine::WaitUntil{[] { return true; }};
    }
    http::FormFields form{{"secret-key", secretKey_},
                          {"username", username_},
                          {"password", password_},
                          {"create-account", ""},
                          {"action", action}};
    if (!id.empty()) form.emplace_back("data-key", id);
    if (value) form.emplace_back("data-value", *value);
    http::Options options;
    options.timeoutSeconds = 30.0;
    request_ = client->postForm(url_, form, options);
    return http::untilDone(request_);
}

bool SaveGameClient::done() const { return !request_ || request_->done(); }

void SaveGameClient::readAnswer() const {
    if (parsed_) return;
    // Set before the request is looked at, so a read made before the answer is in would fix an
    // empty result until the next send.
    parsed_ = true;
    badAnswer_ = false;
    value_.reset();
    if (!request_ || !request_->ok()) return;
    // With exceptions off, malformed JSON comes back as a discarded value instead of a throw.
    const auto doc = nlohmann::json::parse(request_->body(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        badAnswer_ = true;
        return;
    }
    // For a save, any JSON object counts as a readable answer.
    if (action_ != "load") return;
    const auto it = doc.find("value");
    // A null "value" is valid: value_ stays empty and the caller gets its default.
    if (it == doc.end() || !(it->is_null() || it->is_string())) {
        badAnswer_ = true;
        return;
    }
    if (it->is_string()) value_ = it->get<std::string>();
}

std::string SaveGameClient::fetchedValue(const std::string& defaultValue) const {
    readAnswer();
    return value_ ? *value_ : defaultValue;
}

bool SaveGameClient::hasFetchedValue() const {
    readAnswer();
    return value_.has_value();
}

bool SaveGameClient::isNetworkError() const {
    if (!request_) return !localError_.empty();
    return request_->done() && !request_->responded();
}

bool SaveGameClient::isHttpError() const {
    // No response is isNetworkError()'s case, so the two never hold together.
    if (!request_ || !request_->responded()) return false;
    if (!request_->ok()) return true;
    readAnswer();
    return badAnswer_;
}

std::string SaveGameClient::errorText() const {
    if (!request_) return localError_;
    if (!request_->done()) return {};
    if (!request_->responded()) return request_->error().empty() ? "no answer" : request_->error();
    if (!request_->ok()) {
        const auto doc = nlohmann::json::parse(request_->body(), nullptr, false);
        std::string text = "HTTP " + std::to_string(request_->status());
        // Each level is checked before it is indexed, because [] on a const object requires the
        // key to exist.
        if (doc.is_object() && doc.contains("error") && doc["error"].is_object() && doc["error"].contains("message") &&
            doc["error"]["message"].is_string())
            text += ": " + doc["error"]["message"].get<std::string>();
        return text;
    }
    readAnswer();
    return badAnswer_ ? "the service's answer cannot be read" : std::string();
}

}  // namespace remote
