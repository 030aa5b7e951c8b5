// The session rows of recent requests, kept for a moment: every signed-in
// request looks its session up, and a player's client sends many in a row.
// Only what the database answered is kept, and only briefly: a sign-out or
// a sign-in through this server drops the rows it touches at once, and one
// through another server on the same database takes effect here within
// kFreshFor. Expiry is checked by the caller on every use, so a kept row
// never outlives its session. Bounded: past kMaxEntries, stale rows go
// first, and a row that still finds no room is simply not kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server::games {

class SessionCache {
public:
    struct Row {
        std::string accountId;
        std::string tokenHash;
        std::int64_t expiresAt = 0;  // seconds since the epoch
    };
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFreshFor{1000};
    static constexpr std::size_t kMaxEntries = 1 << 16;

    // The kept row of `sessionId` while fresh.
    std::optional<Row> find(const std::string& sessionId, Clock::time_point now = Clock::now());

    // Marks the start of a database read: a row read after it is kept by
    // put() only if nothing was dropped in between (a sign-out racing the
    // read must not be undone by it).
    std::uint64_t readStarts();
    void put(const std::string& sessionId, Row row, std::uint64_t readStarted,
             Clock::time_point readAt = Clock::now());

    void drop(const std::string& sessionId);
    void dropAccount(const std::string& accountId);

    std::size_t size();

private:
    struct Entry {
        Row row;
        Clock::time_point readAt;
    };
    void dropStale(Clock::time_point now);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t generation_ = 0;  // counts drops
    Clock::time_point lastSweep_{};
};

}  // namespace server::games
