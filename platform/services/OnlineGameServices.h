// The game-services provider over the platform's web client: sign-in with
// the device credential of the data folder, leaderboards of airstrafe-server
// (docs/game-services.md). Every answer is handed to its callback in frame
// step 1 of a later frame. Without a base address (or a web client) it is
// never signed in and refuses everything, which is what the process starts
// with.
#pragma once

#include "platform/services/GameServices.h"

#include <filesystem>
#include <memory>
#include <string>

namespace http {
class Request;
}

namespace services {

struct OnlineGameServicesOptions {
    std::string baseUrl;                  // ".../games/", empty: unconfigured
    std::filesystem::path credentialDir;  // where device-credential.json lives
    double timeoutSeconds = 10.0;
};

class OnlineGameServices : public GameServices {
public:
    explicit OnlineGameServices(OnlineGameServicesOptions options = {});
    ~OnlineGameServices() override;

    void authenticate(AuthDone done) override;
    void signOut() override;
    bool isSignedIn() const override { return state_->signedIn; }
    std::string userName() const override { return state_->signedIn ? state_->name : std::string(); }
    std::string userId() const override { return state_->signedIn ? state_->playerId : std::string(); }

    void reportScore(const std::string& board, std::int64_t score, ReportDone done) override;
    void submitScore(const std::string& board, std::int64_t score, SubmitDone done) override;
    void loadTopScore(const std::string& board, TopScoreDone done) override;
    void loadScores(const std::string& board, const ScoreQuery& query, ScoresDone done) override;
    void showLeaderboard(const std::string& board) override;
    // Changes the display name on the server; done(success).
    void changeName(const std::string& name, AuthDone done);

private:
    // Shared with the callbacks in flight, so a provider replaced while a
    // request runs leaves them a live state (which no one reads any more).
    struct State {
        bool signedIn = false;
        std::string token;  // never logged
        std::string playerId;
        std::string name;
    };
    OnlineGameServicesOptions options_;
    std::shared_ptr<State> state_;
};

}  // namespace services
