// The scores of each board, sorted, kept for a moment so that a player's
// rank (one more than the number of strictly better scores) is a binary
// search instead of counting every better row on each report and read: that
// count grows with the board and was most of the database's work.
//
// This server's own improvements are applied to the kept scores at once,
// so its players see their change on the next read; changes made through
// other servers on the same database show within freshFor() of the board.
// A board whose scores cannot be kept (too many, or the read failed) is
// counted by the caller, and tried again after a while.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server::games {

class RankCache {
public:
    using Scores = std::vector<std::int64_t>;  // ascending
    // Reads a board's scores in ascending order, at most `limit` of them;
    // nullopt when the read fails.
    using Load = std::function<std::optional<Scores>(std::size_t limit)>;

    static constexpr std::size_t kMaxScoresPerBoard = 1'000'000;
    static constexpr std::size_t kMaxScoresKept = 4'000'000;  // 32 MB over all boards
    static constexpr std::chrono::seconds kRetryAfterFailure{10};
    static constexpr std::chrono::seconds kRetryAfterTooMany{60};

    // How long a board's scores count as fresh: a second, and a second more
    // for every 100,000 scores, so that large boards are not read again and
    // again.
    static std::chrono::milliseconds freshFor(std::size_t scores);

    using Clock = std::chrono::steady_clock;

    // How many kept scores of the board are strictly lower than `score`;
    // nullopt when none are kept (the caller counts).
    std::optional<std::int64_t> better(const std::string& board, std::int64_t score, const Load& load,
                                       Clock::time_point now = Clock::now());
    // A player's best on the board went from `from` (none: the first
    // score) to `to` through this server.
    void moved(const std::string& board, std::optional<std::int64_t> from, std::int64_t to);
    void dropBoard(const std::string& board);

    std::size_t keptScores() const;

private:
    struct Entry {
        std::optional<Scores> scores;
        Clock::time_point loaded;
        Clock::time_point retryAt;     // after a failed or refused read
        bool reloading = false;        // a request is reading the scores again
        std::uint64_t generation = 0;  // counts changes: a read that raced one is not kept
    };
    void keep(Entry& entry, std::optional<Scores> scores, Clock::time_point started,
              std::uint64_t generation);

    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // only boards the server knows
    std::size_t kept_ = 0;
};

}  // namespace server::games
