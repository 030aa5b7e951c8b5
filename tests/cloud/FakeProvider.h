// A game-services provider with a fixed user, signed in or not, installed
// for the test's lifetime.
#pragma once

#include "platform/services/Services.h"

#include <memory>
#include <string>
#include <utility>

namespace testutil {

class FakeProvider : public services::GameServices {
public:
    FakeProvider(std::string name, std::string id, bool signedIn = true)
        : name_(std::move(name)), id_(std::move(id)), signedIn_(signedIn) {}
    bool isSignedIn() const override { return signedIn_; }
    std::string userName() const override { return signedIn_ ? name_ : std::string(); }
    std::string userId() const override { return signedIn_ ? id_ : std::string(); }
    void reportScore(const std::string&, std::int64_t, ReportDone done) override {
        if (done) done(false);
    }
    void loadTopScore(const std::string&, TopScoreDone done) override {
        if (done) done(std::nullopt);
    }
    void showLeaderboard(const std::string&) override {}

private:
    std::string name_, id_;
    bool signedIn_;
};

// Installs a provider; the stand-in comes back when it goes.
class ProviderScope {
public:
    ProviderScope(std::string name, std::string id, bool signedIn = true) {
        services::setGameServices(std::make_unique<FakeProvider>(std::move(name), std::move(id), signedIn));
    }
    ~ProviderScope() { services::setGameServices(nullptr); }
    ProviderScope(const ProviderScope&) = delete;
    ProviderScope& operator=(const ProviderScope&) = delete;
};

}  // namespace testutil
