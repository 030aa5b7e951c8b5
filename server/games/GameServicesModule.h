// Accounts, sessions and leaderboards of the game services, under /games/.
//
// An account is created on the first sign-in of a device credential (a
// random id and secret the client keeps in its data folder); later sign-ins
// with the same credential reach the same account. A sign-in opens a session
// whose bearer token authorises the player's own requests. Device secrets
// and tokens are stored as SHA-256 hashes only.
//
// Each board keeps every player's best (lowest) score in milliseconds and
// refuses scores under the map's "Min time" from the configuration this
// server serves. With score proofs required (the default) a report carries
// the run's replay and is answered "pending" at once; the score reaches the
// board only when a verifier process has re-simulated the replay to it, and
// the board keeps the replay of each best score. docs/game-services.md
// describes every endpoint.
#pragma once

#include "run/replay/Replay.h"
#include "server/ServerModule.h"
#include "server/games/AccountSettings.h"
#include "server/games/AddressAllowance.h"
#include "server/games/BoardRules.h"
#include "server/games/ProofQueue.h"
#include "server/games/RankCache.h"
#include "server/games/ReplayProver.h"
#include "server/games/VerdictWaits.h"
#include "server/games/ScoreProofSettings.h"
#include "server/games/SessionCache.h"
#include "server/games/TopListCache.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace server::games {

inline constexpr char kPathPrefix[] = "/games/";
inline constexpr std::int64_t kSessionLifetimeSeconds = 30LL * 24 * 3600;
inline constexpr int kMaxSessionsPerAccount = 16;  // devices and launches signed in at once
inline constexpr std::size_t kMaxNameBytes = 24;
inline constexpr int kMaxTopRows = 100;
inline constexpr int kDefaultTopRows = 10;
// A run of a day is no run: scores above this are refused as malformed.
inline constexpr std::int64_t kMaxScoreMs = 24LL * 3600 * 1000;
// Runs of one player waiting for their proof at once: one player cannot
// fill the verifiers' queue for everyone else. One address has its own cap
// (score_proofs.pending_per_address), so more accounts do not get around it.
inline constexpr int kMaxPendingReportsPerAccount = 4;
// Board entries near a reported score whose paths a report is held against.
inline constexpr int kCopyCandidates = 8;
inline constexpr std::int64_t kCopyScoreWindowMs = 2000;

class GameServicesModule : public ServerModule {
public:
    GameServicesModule() = default;
    // Tests give their own boards instead of the settings' ones.
    explicit GameServicesModule(std::map<std::string, BoardInfo> boards) : testBoards_(std::move(boards)) {}
    ~GameServicesModule() override;

    std::string name() const override { return "games"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    struct Session {
        std::string accountId;
        std::string sessionId;
    };
    // The session of the request's bearer token, or nullopt (an answer is set).
    std::optional<Session> requireSession(const HttpRequest& req, HttpResponse& res);
    std::optional<Session> sessionOf(const HttpRequest& req);
    // requireSession's verdict from the kept sessions alone; nullopt when
    // the session must be read from the storage.
    std::optional<bool> requireSessionFromMemory(const HttpRequest& req, HttpResponse& res);
    std::optional<Session> checkedSession(const SessionCache::Row& row, const std::string& sessionId,
                                          const std::string& secret) const;

    void signIn(const HttpRequest& req, HttpResponse& res);
    void signOut(const HttpRequest& req, HttpResponse& res);
    void me(const HttpRequest& req, HttpResponse& res);
    void rename(const HttpRequest& req, HttpResponse& res);
    void reportScore(const HttpRequest& req, HttpResponse& res);
    void topScores(const HttpRequest& req, HttpResponse& res);
    // topScores' answer when memory alone gives it (no own row asked, the
    // rows kept): false leaves the request to topScores.
    bool topScoresFromMemory(const HttpRequest& req, HttpResponse& res);
    // The board and limit of a top-list request; false with `res` refused.
    bool readTopQuery(const HttpRequest& req, HttpResponse& res, std::string& board, std::int64_t& limit);
    void playerScore(const HttpRequest& req, HttpResponse& res);
    void reportStatus(const HttpRequest& req, HttpResponse& res);
    void replayOfRank(const HttpRequest& req, HttpResponse& res);

    // The board write of an accepted score (the best-score rule); the
    // replay is kept with the entry when it improved it. nullopt: storage failed.
    std::optional<bool> writeScore(Storage& s, const std::string& board, const std::string& accountId,
                                   std::int64_t score, const std::string* replay);
    void judged(const ProofJob& job, const ProofVerdict& verdict);
    void record(const ProofJob& job, const ProofVerdict& verdict);
    // The player's row on a board with its rank by competition ranking (one
    // more than the number of strictly better scores): null when they have
    // no score; nullopt on a storage failure.
    std::optional<nlohmann::json> ownRow(Storage& s, const std::string& board, const std::string& accountId);
    // The rank a score has on the board; nullopt on a storage failure.
    std::optional<std::int64_t> rankOf(Storage& s, const std::string& board, std::int64_t score);

    Storage* storage_ = nullptr;
    std::optional<std::map<std::string, BoardInfo>> testBoards_;
    std::unique_ptr<BoardRules> boards_;
    TopListCache topLists_;
    RankCache ranks_;
    SessionCache sessions_;
    // The name of the player whose board entry near `score` has the same
    // path as `track` (another player's run reported again); "" when none,
    // nullopt on a storage failure.
    std::optional<std::string> ownerOfSamePath(const std::string& board, const std::string& accountId,
                                               std::int64_t score,
                                               const std::vector<run::replay::TrackPoint>& track);

    // Reports handed to the prover and not judged yet, by account and by
    // address (AddressAllowance::keyOf).
    enum class PendingSlot { Taken, AccountFull, AddressFull };
    PendingSlot takePendingSlot(const std::string& accountId, const std::string& address);
    void releasePendingSlot(const std::string& accountId, const std::string& address);
    std::mutex pendingMutex_;
    std::unordered_map<std::string, int> pendingByAccount_;
    std::unordered_map<std::string, int> pendingByAddress_;
    std::unordered_map<std::string, std::string> pendingAddressOf_;  // by report id
    AccountSettings accounts_;
    AddressAllowance newAccounts_{accounts_.newPerAddress, accounts_.newAccountSeconds};
    ScoreProofSettings proofs_;
    // Pending proofs in a shared database; null: in the prover's own queue.
    std::unique_ptr<ProofQueue> proofQueue_;
    // Verdict requests waiting for their proof (a few at a time).
    std::unique_ptr<VerdictWaits> verdictWaits_;
    ConfigModule* config_ = nullptr;
    // Last member: its workers use everything above and stop first.
    std::unique_ptr<ReplayProver> prover_;
};

}  // namespace server::games
