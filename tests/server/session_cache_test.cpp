// The game services' session cache: what it may keep and for how long.
#include "server/games/SessionCache.h"
#include "server/games/TopListCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using server::games::SessionCache;
using server::games::TopListCache;

SessionCache::Row row(const std::string& account) { return {account, "hash-" + account, 4102444800}; }

TEST(SessionCache, KeepsARowOnlyWhileFreshAndNeverPastADrop) {
    SessionCache cache;
    const auto t0 = SessionCache::Clock::now();
    cache.put("s1", row("a"), cache.readStarts(), t0);
    cache.put("s2", row("a"), cache.readStarts(), t0);
    cache.put("s3", row("b"), cache.readStarts(), t0);
    ASSERT_TRUE(cache.find("s1", t0));
    EXPECT_EQ(cache.find("s1", t0)->tokenHash, "hash-a");
    EXPECT_FALSE(cache.find("s1", t0 + SessionCache::kFreshFor)) << "a row older than kFreshFor is read again";

    cache.drop("s3");
    EXPECT_FALSE(cache.find("s3", t0));
    cache.dropAccount("a");
    EXPECT_FALSE(cache.find("s2", t0)) << "every session of the account";

    // A read that started before a sign-out must not put its row back after it.
    const auto started = cache.readStarts();
    cache.drop("s4");
    cache.put("s4", row("c"), started, t0);
    EXPECT_FALSE(cache.find("s4", t0));
    cache.put("s4", row("c"), cache.readStarts(), t0);
    EXPECT_TRUE(cache.find("s4", t0));
}

TEST(SessionCache, StaysWithinItsBound) {
    SessionCache cache;
    const auto now = SessionCache::Clock::now();
    for (std::size_t i = 0; i < SessionCache::kMaxEntries + 100; ++i)
        cache.put("s" + std::to_string(i), row("a"), cache.readStarts(), now);
    EXPECT_EQ(cache.size(), SessionCache::kMaxEntries);
    cache.put("new", row("a"), cache.readStarts(), now);
    EXPECT_FALSE(cache.find("new", now)) << "no room: not kept";

    // Stale rows make room for new ones.
    SessionCache aged;
    for (std::size_t i = 0; i < SessionCache::kMaxEntries; ++i)
        aged.put("s" + std::to_string(i), row("a"), aged.readStarts(), now - 2 * SessionCache::kFreshFor);
    aged.put("new", row("a"), aged.readStarts(), now);
    EXPECT_TRUE(aged.find("new", now));
    EXPECT_EQ(aged.size(), 1u);
}

// When a board's rows grow old, one request reads them again and the others
// keep answering with the old rows; a drop forces a read.
TEST(TopListCache, OneRequestReloadsOldRowsWhileTheOthersAnswerAtOnce) {
    TopListCache cache;
    auto rows = [](std::int64_t ms) { return TopListCache::Rows{{"p", ms}}; };
    ASSERT_EQ(cache.get("b", [&] { return std::optional(rows(1)); })->at(0).scoreMs, 1);
    std::this_thread::sleep_for(TopListCache::kFreshFor + std::chrono::milliseconds(50));

    std::atomic<bool> loading{false}, release{false};
    const auto reloadStarted = std::chrono::steady_clock::now();
    std::thread reloader([&] {
        cache.get("b", [&] {
            loading = true;
            while (!release) std::this_thread::yield();
            return std::optional(rows(2));
        });
    });
    while (!loading) std::this_thread::yield();
    int loads = 0;
    auto counted = [&] {
        ++loads;
        return std::optional(rows(3));
    };
    EXPECT_EQ(cache.get("b", counted)->at(0).scoreMs, 1) << "the old rows while another reads";
    EXPECT_EQ(loads, 0);
    release = true;
    reloader.join();
    const auto kept = cache.get("b", counted)->at(0).scoreMs;
    if (std::chrono::steady_clock::now() - reloadStarted < TopListCache::kFreshFor) {  // else already old again
        EXPECT_EQ(kept, 2) << "the reloaded rows are kept";
    }

    loads = 0;
    cache.dropBoard("b");
    EXPECT_EQ(cache.get("b", counted)->at(0).scoreMs, 3);
    EXPECT_EQ(loads, 1);
}

TEST(TopListCache, AFailedOrOvertakenReloadLetsTheNextRequestTryAgain) {
    TopListCache cache;
    auto rows = [](std::int64_t ms) { return TopListCache::Rows{{"p", ms}}; };
    cache.get("b", [&] { return std::optional(rows(1)); });
    std::this_thread::sleep_for(TopListCache::kFreshFor + std::chrono::milliseconds(50));
    EXPECT_FALSE(cache.get("b", [] { return std::optional<TopListCache::Rows>(); }));
    // Another board's drop during the reload: the rows are not kept, and the
    // board is not left waiting for a reload that never comes.
    cache.get("b", [&] {
        cache.dropBoard("other");
        return std::optional(rows(2));
    });
    EXPECT_EQ(cache.get("b", [&] { return std::optional(rows(4)); })->at(0).scoreMs, 4);
}

}  // namespace
