// The provider of unit tests, never part of the game: sign-in and scores
// are set by the test, every call is recorded, and answers arrive on a later
// frame as the real provider's do.
#pragma once

#include "platform/services/GameServices.h"
#include "platform/services/Services.h"

#include <map>
#include <string>
#include <vector>

namespace services {

class FakeGameServices : public GameServices {
public:
    // What the test sets.
    bool signInSucceeds = true;
    bool signedIn = false;
    std::string name = "tester";
    std::string id = "0123456789abcdef0123456789abcdef";
    std::map<std::string, std::int64_t> ownScores;  // board -> the player's score
    std::map<std::string, bool> invalidBoards;      // boards whose loads come back invalid
    bool deliverLoads = true;                       // false: loads are held until release()

    // What the test reads.
    int activations = 0;
    int authentications = 0;
    std::vector<std::string> loads;  // boards in the order asked
    std::vector<std::pair<std::string, std::int64_t>> reports;
    std::vector<std::string> shown;

    void activate() override { ++activations; }
    void authenticate(AuthDone done) override {
        ++authentications;
        const bool ok = signInSucceeds;
        mainThread().post([this, ok, done] {
            signedIn = ok;
            if (done) done(ok);
        });
    }
    void signOut() override { signedIn = false; }
    bool isSignedIn() const override { return signedIn; }
    std::string userName() const override { return signedIn ? name : std::string(); }
    std::string userId() const override { return signedIn ? id : std::string(); }
    void reportScore(const std::string& board, std::int64_t score, ReportDone done) override {
        reports.emplace_back(board, score);
        const bool ok = signedIn;
        if (ok && (!ownScores.count(board) || score < ownScores[board])) ownScores[board] = score;
        if (done) mainThread().post([done, ok] { done(ok); });
    }
    void loadTopScore(const std::string& board, TopScoreDone done) override {
        loadScores(board, ScoreQuery{1}, [done](const ScoresResult& r) {
            done(r.rows.empty() ? std::nullopt : std::optional<std::int64_t>(r.rows[0].scoreMs));
        });
    }
    void loadScores(const std::string& board, const ScoreQuery&, ScoresDone done) override {
        loads.push_back(board);
        ScoresResult r;
        r.board = board;
        r.valid = !invalidBoards.count(board);
        if (r.valid && signedIn && ownScores.count(board)) {
            r.own = ScoreRow{1, id, name, ownScores[board]};
            r.rows.push_back(*r.own);
        }
        if (deliverLoads)
            mainThread().post([done, r] { done(r); });
        else
            held_.push_back([done, r] { done(r); });
    }
    void showLeaderboard(const std::string& board) override { shown.push_back(board); }

    // Delivers the held loads on the next frame.
    void release() {
        for (auto& h : held_) mainThread().post(std::move(h));
        held_.clear();
    }

private:
    std::vector<std::function<void()>> held_;
};

}  // namespace services
