// How many players hold each score of each board (ScoreCounts), kept so
// that a player's rank (one more than the number of strictly better scores)
// costs a walk of a small tree instead of counting every better row on each
// report and read: that count grows with the board and was most of the
// database's work.
//
// This server's own improvements are applied to the kept counts at once,
// so its players see their change on the next read; changes made through
// other servers on the same database show within freshFor() of the board
// (and the moment one read of it takes). Old counts are read again on a
// thread of the cache's own while requests go on with the kept ones: a
// board of millions takes a second to read, and no request waits for that
// but the first one on a board.
// A board whose counts cannot be kept (too many distinct scores, or the
// read failed) is counted by the caller, and tried again after a while.
#pragma once

#include "server/games/ScoreCounts.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace server::games {

class RankCache {
public:
    // (score, players holding it), ascending by score.
    using Counts = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Reads at most `limit` of a board's distinct scores from `from` up,
    // ascending; nullopt when the read fails. Called page after page.
    using Load = std::function<std::optional<Counts>(std::int64_t from, std::size_t limit)>;

    static constexpr std::size_t kLoadPage = 65'536;
    struct Limits {
        // Distinct scores, 8 to 16 bytes each: 32 MB at most for one board,
        // 128 MB over all of them.
        std::size_t distinctPerBoard = 2'000'000;
        std::size_t distinctKept = 8'000'000;
    };
    static constexpr std::chrono::seconds kRetryAfterFailure{10};
    static constexpr std::chrono::seconds kRetryAfterTooMany{60};

    RankCache();
    explicit RankCache(Limits limits) : limits_(limits) {}
    ~RankCache();  // waits for a read in progress
    RankCache(const RankCache&) = delete;
    RankCache& operator=(const RankCache&) = delete;
    // Before the first request (tests choose small limits).
    void setLimits(Limits limits);

    // How long a board's counts count as fresh: a second, and a second more
    // for every 100,000 players, so that large boards are not read again
    // and again.
    static std::chrono::milliseconds freshFor(std::int64_t players);

    using Clock = std::chrono::steady_clock;

    // How many players of the board hold a score strictly lower than
    // `score`; nullopt when the board is not kept (the caller counts).
    // `load` may run on the cache's thread after the call returns: it must
    // hold what it reads with by value.
    std::optional<std::int64_t> better(const std::string& board, std::int64_t score, const Load& load,
                                       Clock::time_point now = Clock::now());
    // A player's best on the board went from `from` (none: the first
    // score) to `to` through this server.
    void moved(const std::string& board, std::optional<std::int64_t> from, std::int64_t to);
    // The board changed in a way not told: its counts are read again, and
    // serve until then (the changed player's own rank is right meanwhile,
    // as a player's old score is never below their new one).
    void dropBoard(const std::string& board);

    // Waits until no read of the cache's thread is left (for tests).
    void settle();

    std::size_t keptScores() const;  // distinct scores over all boards
    std::size_t keptBytes() const;

private:
    struct Entry {
        std::optional<ScoreCounts> counts;
        Clock::time_point loaded;
        Clock::time_point retryAt;     // after a failed or refused read
        bool reloading = false;        // a request is reading the counts again
        std::uint64_t generation = 0;  // counts moves: a read that raced one is not kept
        std::uint64_t drops = 0;       // counts drops: a read older than the last one leaves it dirty
        bool dirty = false;            // dropped since the last read began
    };
    // The board's counts read page by page; nullopt when a read failed, an
    // empty `tooMany` when the board passed the limit.
    std::optional<ScoreCounts> read(const Load& load, std::size_t limit, bool& tooMany) const;
    void keep(Entry& entry, std::optional<ScoreCounts> counts, bool tooMany, Clock::time_point started,
              std::uint64_t generation, std::uint64_t drops);

    struct Refresh {
        std::string board;
        Load load;
        Clock::time_point started;
        std::uint64_t generation;
        std::uint64_t drops;
        std::size_t limit;
    };
    void refreshLoop();

    mutable std::mutex mutex_;
    Limits limits_;
    std::condition_variable wake_;     // a refresh is queued, or the cache stops
    std::condition_variable settled_;  // the queue is empty and no read runs
    std::deque<Refresh> refreshes_;
    bool refreshing_ = false;
    bool stopping_ = false;
    std::thread refresher_;  // started on the first refresh
    std::map<std::string, Entry> entries_;  // only boards the server knows
    std::size_t kept_ = 0;
};

}  // namespace server::games
