// The save-game web client: stores and fetches one text value per request
// for one account at the cloud-save service, over the platform's HTTP
// client. One client object per transfer, as cloud save uses it:
//
//     remote::SaveGameClient client(url, secretKey, username, password);
//     co_await client.fetch("bpoints");
//     if (!client.isHttpError() && !client.isNetworkError()) use(client.fetchedValue("0"));
//
// Every request is a form with "secret-key", "username", "password",
// "create-account" (empty: the service makes the account on first use),
// "action" ("save" / "load"), "data-key" and, for a store, "data-value".
// Results arrive on the main thread in frame step 1, like every web request.
#pragma once

#include "platform/engine/Routine.h"
#include "platform/http/HttpRequest.h"

#include <optional>
#include <string>

namespace remote {

class SaveGameClient {
public:
    SaveGameClient(std::string url, std::string secretKey, std::string username, std::string password);

    // Stores `value` under `id` for this account; wait on the result.
    engine::WaitUntil store(const std::string& id, const std::string& value);
    // Fetches the value under `id`; wait on the result, then read it.
    engine::WaitUntil fetch(const std::string& id);

    bool done() const;
    // The fetched text, or `defaultValue` when the service holds nothing
    // under the identifier (or nothing was fetched).
    std::string fetchedValue(const std::string& defaultValue) const;
    // The service holds a value under the fetched identifier.
    bool hasFetchedValue() const;
    // The finished request: an answer that is not a success (any non-2xx
    // status, or a success the client cannot read), or no answer at all.
    bool isHttpError() const;
    bool isNetworkError() const;
    // For people: what went wrong ("" when nothing did). Never carries the key.
    std::string errorText() const;

private:
    engine::WaitUntil send(const std::string& action, const std::string& id, const std::string* value);
    void readAnswer() const;

    std::string url_;
    std::string secretKey_;
    std::string username_;
    std::string password_;
    std::string action_;
    http::RequestPtr request_;
    std::string localError_;  // the request could not even start
    // Read once from the finished answer.
    mutable bool parsed_ = false;
    mutable bool badAnswer_ = false;
    mutable std::optional<std::string> value_;
};

}  // namespace remote
