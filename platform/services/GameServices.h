// The game-services provider: sign-in state, the user's name and id, and
// leaderboards (scores in milliseconds). Results arrive on the main thread
// on a later frame, never inside the call. The local stand-in reports "not
// signed in" and refuses every leaderboard request; the sign-in work
// replaces it through services::setGameServices().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace services {

class GameServices {
public:
    using ReportDone = std::function<void(bool success)>;
    using TopScoreDone = std::function<void(std::optional<std::int64_t> score)>;

    virtual ~GameServices() = default;

    virtual bool isSignedIn() const = 0;
    virtual std::string userName() const = 0;  // empty when not signed in
    virtual std::string userId() const = 0;    // empty when not signed in

    // Reports a score to a board; done(false) when refused.
    virtual void reportScore(const std::string& board, std::int64_t score, ReportDone done) = 0;
    // The best public all-time score of a board; nullopt when there is none
    // or it cannot be fetched.
    virtual void loadTopScore(const std::string& board, TopScoreDone done) = 0;
    // Shows the provider's leaderboard screen for a board.
    virtual void showLeaderboard(const std::string& board) = 0;
};

class LocalGameServices : public GameServices {
public:
    bool isSignedIn() const override { return false; }
    std::string userName() const override { return {}; }
    std::string userId() const override { return {}; }
    void reportScore(const std::string& board, std::int64_t score, ReportDone done) override;
    void loadTopScore(const std::string& board, TopScoreDone done) override;
    void showLeaderboard(const std::string& board) override;
};

}  // namespace services
