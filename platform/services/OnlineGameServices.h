// The game-services provider over the platform's web client: sign-in with
// the device credential of the data folder, leaderboards of airstrafe-server
// (docs/game-services.md). Every answer is handed to its callback in frame
// step 1 of a later frame. Without a base address (or a web client) it is
// never signed in and refuses everything, which is what the process starts
// with.
#pragma once

#include "platform/services/GameServices.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace http {
class Request;
}

namespace services {

struct OnlineGameServicesOptions {
    std::string baseUrl;                  // ".../games/", empty: unconfigured
    std::filesystem::path credentialDir;  // where device-credential.json lives
    double timeoutSeconds = 10.0;
    // How long a report waits for the server's verdict on its replay.
    double verdictTimeoutSeconds = 180.0;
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

    // The game's report after a finish: waits for the run's replay from the
    // recorder (services/RunReplays.h), sends it with the score, and calls
    // `done` once the server has re-simulated it (or refused it).
    void reportScore(const std::string& board, std::int64_t score, ReportDone done) override;
    // A bare score, without a replay (servers that prove scores refuse it).
    void submitScore(const std::string& board, std::int64_t score, SubmitDone done) override;
    // A score with its run's replay (the replay file's bytes); `done` gets the
    // server's verdict after the re-simulation.
    void submitScore(const std::string& board, std::int64_t score, std::optional<std::string> replay,
                     SubmitDone done);
    // The proven replay of the entry at `rank` (1 = best) of a board.
    struct FetchedReplay {
        bool ok = false;
        std::string code, message;  // the refusal, when not ok
        std::string name;           // whose run
        std::int64_t scoreMs = 0;
        std::string replay;         // the replay file's bytes
    };
    void fetchReplay(const std::string& board, int rank, std::function<void(const FetchedReplay&)> done);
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
