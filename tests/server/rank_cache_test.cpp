// The kept scores behind a player's rank: patched by this server's own
// improvements, read again when old, never kept past a change that raced
// the read, and left to the caller's count when they cannot be kept.
#include "server/games/RankCache.h"

#include <gtest/gtest.h>

namespace {

using server::games::RankCache;
using Scores = RankCache::Scores;

// A loader over a board held here, counting its reads.
struct Board {
    Scores scores;
    int reads = 0;
    bool fails = false;
    RankCache::Load load() {
        return [this](std::size_t limit) -> std::optional<Scores> {
            ++reads;
            if (fails) return std::nullopt;
            return Scores(scores.begin(),
                          scores.begin() + static_cast<std::ptrdiff_t>(std::min(limit, scores.size())));
        };
    }
};

TEST(RankCache, OwnMovesKeepRanksExactTiesIncluded) {
    RankCache cache;
    Board b{{25000, 30000, 30000, 41000}};
    const auto t0 = RankCache::Clock::now();
    struct Case {
        std::int64_t score, better;
    };
    for (const Case& c :
         {Case{20000, 0}, Case{25000, 0}, Case{30000, 1}, Case{30001, 3}, Case{41000, 3}, Case{50000, 4}})
        EXPECT_EQ(cache.better("b", c.score, b.load(), t0), c.better) << c.score;
    EXPECT_EQ(b.reads, 1);

    // 41000 improves to 26000, then a new player arrives at 30000: the kept
    // scores follow without a read (the database is not looked at).
    cache.moved("b", 41000, 26000);
    cache.moved("b", std::nullopt, 30000);
    for (const Case& c : {Case{26000, 1}, Case{30000, 2}, Case{30001, 5}, Case{41000, 5}})
        EXPECT_EQ(cache.better("b", c.score, b.load(), t0), c.better) << c.score;
    EXPECT_EQ(b.reads, 1);
    EXPECT_EQ(cache.keptScores(), 5u);

    // A move from a score the kept ones no longer hold only adds the new one.
    cache.moved("b", 99999, 10000);
    EXPECT_EQ(cache.better("b", 20000, b.load(), t0), 1);
    cache.dropBoard("b");
    EXPECT_EQ(cache.keptScores(), 0u);
    EXPECT_EQ(cache.better("b", 30001, b.load(), t0), 3) << "read again after a drop";
    EXPECT_EQ(b.reads, 2);
}

TEST(RankCache, OldScoresAreReadAgainAndLargeBoardsLessOften) {
    RankCache cache;
    Board b{{100, 200}};
    const auto t0 = RankCache::Clock::now();
    EXPECT_EQ(cache.better("b", 300, b.load(), t0), 2);
    b.scores = {50, 100, 200};  // written through another server
    EXPECT_EQ(cache.better("b", 300, b.load(), t0 + std::chrono::milliseconds(999)), 2);
    EXPECT_EQ(cache.better("b", 300, b.load(), t0 + RankCache::freshFor(2)), 3);
    EXPECT_EQ(b.reads, 2);

    EXPECT_EQ(RankCache::freshFor(99'999), std::chrono::milliseconds(1000));
    EXPECT_EQ(RankCache::freshFor(250'000), std::chrono::milliseconds(3000));
}

TEST(RankCache, AReadThatRacedAMoveIsNotKept) {
    RankCache cache;
    Board b{{100, 200}};
    const auto t0 = RankCache::Clock::now();
    ASSERT_EQ(cache.better("b", 150, b.load(), t0), 1);
    // The kept scores grow old; while they are read again, this server
    // moves a player: the read may or may not hold that move, so it goes.
    const auto later = t0 + RankCache::freshFor(2);
    auto racing = [&](std::size_t) -> std::optional<Scores> {
        cache.moved("b", 200, 120);
        return Scores{100, 200};  // read before the move committed
    };
    EXPECT_EQ(cache.better("b", 150, racing, later), 2) << "the patched scores answer";
    EXPECT_EQ(cache.better("b", 150, b.load(), later), 1) << "and the next request reads again";
}

TEST(RankCache, BoardsThatCannotBeKeptAreCountedByTheCaller) {
    RankCache cache;
    Board failing{{100}};
    failing.fails = true;
    const auto t0 = RankCache::Clock::now();
    EXPECT_EQ(cache.better("f", 150, failing.load(), t0), std::nullopt);
    EXPECT_EQ(cache.better("f", 150, failing.load(), t0 + std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(failing.reads, 1) << "a failed read is not tried on every request";
    failing.fails = false;
    EXPECT_EQ(cache.better("f", 150, failing.load(), t0 + RankCache::kRetryAfterFailure), 1);

    Board huge;
    huge.scores.assign(RankCache::kMaxScoresPerBoard + 1, 7);
    EXPECT_EQ(cache.better("h", 150, huge.load(), t0), std::nullopt);
    EXPECT_EQ(cache.better("h", 150, huge.load(), t0 + RankCache::kRetryAfterFailure), std::nullopt);
    EXPECT_EQ(huge.reads, 1);
    EXPECT_EQ(cache.keptScores(), 1u) << "only the small board is kept";
}

}  // namespace
