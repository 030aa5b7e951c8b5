// What a provider that does not implement an operation answers: not signed
// in, refused, invalid; always on a later frame.
#include "platform/services/GameServices.h"

#include "platform/services/Services.h"

namespace services {

void GameServices::authenticate(AuthDone done) {
    if (done) mainThread().post([done] { done(false); });
}

void GameServices::submitScore(const std::string& board, std::int64_t score, SubmitDone done) {
    reportScore(board, score, [done](bool ok) {
        if (done)
            done(SubmitResult{ok, ok ? "" : "refused", ok ? "" : "The score was refused.", std::nullopt});
    });
}

void GameServices::loadScores(const std::string& board, const ScoreQuery&, ScoresDone done) {
    ScoresResult invalid;
    invalid.board = board;
    if (done) mainThread().post([done, invalid] { done(invalid); });
}

namespace {
LeaderboardPresenter& presenterSlot() {
    static LeaderboardPresenter presenter;
    return presenter;
}
}  // namespace

void setLeaderboardPresenter(LeaderboardPresenter presenter) {
    presenterSlot() = std::move(presenter);
}
const LeaderboardPresenter& leaderboardPresenter() {
    return presenterSlot();
}

}  // namespace services
