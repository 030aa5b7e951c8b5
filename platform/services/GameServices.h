// The game-services provider: sign-in state, the user's name and id, and
// leaderboards (scores in milliseconds, lower is better). Results arrive on
// the main thread on a later frame, never inside the call.
//
// The real provider (OnlineGameServices) talks to the game services of
// airstrafe-server; until one is installed through services::setGameServices()
// the process runs an unconfigured one that is never signed in and refuses
// every request. Unit tests install the fake of
// tests/services/FakeGameServices.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace services {

// One row of a leaderboard.
struct ScoreRow {
    std::int64_t rank = 0;  // 1 for the best; ties share a rank
    std::string playerId;   // the signed-in player's own row only; empty in public rows
    std::string name;
    std::int64_t scoreMs = 0;
    friend bool operator==(const ScoreRow&, const ScoreRow&) = default;
};

// What a score load asks for. The game asks for the top scores of the
// public collection over all time; the row count is the only choice it makes.
struct ScoreQuery {
    int rows = 1;  // 1..100
};

// A score load's answer: `valid` when the board answered; `own` is the
// signed-in player's row when they have a score there.
struct ScoresResult {
    std::string board;
    bool valid = false;
    std::vector<ScoreRow> rows;
    std::optional<ScoreRow> own;
};

// A score report's answer: accepted, or refused with the server's reason.
struct SubmitResult {
    bool accepted = false;
    std::string code;             // machine word of the refusal ("below_min_time", ...); empty when accepted
    std::string message;          // one sentence for people
    std::optional<ScoreRow> own;  // the player's row after the report
};

class GameServices {
public:
    using ReportDone = std::function<void(bool success)>;
    using TopScoreDone = std::function<void(std::optional<std::int64_t> score)>;
    using AuthDone = std::function<void(bool success)>;
    using ScoresDone = std::function<void(const ScoresResult&)>;
    using SubmitDone = std::function<void(const SubmitResult&)>;

    virtual ~GameServices() = default;

    // Configures and activates the client as the platform's social service.
    virtual void activate() {}
    // Signs the local user in; done(success) on a later frame.
    virtual void authenticate(AuthDone done);
    virtual void signOut() {}

    virtual bool isSignedIn() const = 0;
    virtual std::string userName() const = 0;  // empty when not signed in
    virtual std::string userId() const = 0;    // empty when not signed in

    // Reports a score to a board; done(false) when refused.
    virtual void reportScore(const std::string& board, std::int64_t score, ReportDone done) = 0;
    // The same report with the server's answer in full.
    virtual void submitScore(const std::string& board, std::int64_t score, SubmitDone done);
    // The best public all-time score of a board; nullopt when there is none
    // or it cannot be fetched.
    virtual void loadTopScore(const std::string& board, TopScoreDone done) = 0;
    // The top rows of a board and the player's own row.
    virtual void loadScores(const std::string& board, const ScoreQuery& query, ScoresDone done);
    // Shows the provider's leaderboard screen for a board.
    virtual void showLeaderboard(const std::string& board) = 0;
};

// The leaderboard screen the client draws: the provider hands it the top
// rows and the player's own row of the board it was asked to show. Empty:
// the provider writes the rows to the log (headless runs).
using LeaderboardPresenter = std::function<void(const ScoresResult&)>;
void setLeaderboardPresenter(LeaderboardPresenter presenter);
const LeaderboardPresenter& leaderboardPresenter();
inline constexpr int kLeaderboardScreenRows = 10;

}  // namespace services
