// The kept counts behind a player's rank: patched by this server's own
// improvements, read again when old, never kept past a change that raced
// the read, and left to the caller's count when they cannot be kept.
#include "server/games/RankCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace {

using server::games::RankCache;
using server::games::ScoreCounts;
using Scores = std::vector<std::int64_t>;

// A loader over a board held here (one score per player), answering pages
// as the database's GROUP BY does, counting its reads of whole boards.
struct Board {
    Scores scores;
    int reads = 0;
    int pages = 0;
    bool fails = false;
    RankCache::Load load() {
        return [this](std::int64_t from, std::size_t limit) -> std::optional<RankCache::Counts> {
            if (from == 0) ++reads;
            ++pages;
            if (fails) return std::nullopt;
            std::map<std::int64_t, std::int64_t> grouped;
            for (std::int64_t s : scores)
                if (s >= from) ++grouped[s];
            RankCache::Counts out(grouped.begin(), grouped.end());
            if (out.size() > limit) out.resize(limit);
            return out;
        };
    }
};

// The tree's answer for every score near its buckets' edges, as the board
// grows past bucket and tree sizes and players move, equals a plain count.
TEST(ScoreCounts, BelowIsThePlainCountAcrossBucketsGrowthAndMoves) {
    std::mt19937_64 random(11);
    ScoreCounts counts;
    Scores held;
    auto check = [&](const char* when) {
        std::vector<std::int64_t> probes = {0, 1, 4095, 4096, 4097, 8191, 8192, 86'400'000, INT32_MAX};
        for (std::int64_t s : held) probes.insert(probes.end(), {s - 1, s, s + 1});
        for (std::int64_t p : probes) {
            const auto expected = std::count_if(held.begin(), held.end(), [p](std::int64_t s) { return s < p; });
            ASSERT_EQ(counts.below(p), expected) << when << ", score " << p;
        }
        ASSERT_EQ(counts.players(), static_cast<std::int64_t>(held.size())) << when;
    };
    // Few distinct values first (ties), then scores spread over a day.
    for (int i = 0; i < 300; ++i) {
        const std::int64_t s = i < 150 ? 20000 + 4096 * static_cast<std::int64_t>(random() % 4)
                                       : static_cast<std::int64_t>(random() % 86'400'000);
        counts.add(s);
        held.push_back(s);
    }
    check("after adds");
    for (int i = 0; i < 200; ++i) {  // improvements: a held score goes down
        auto& s = held[random() % held.size()];
        const std::int64_t to = std::max<std::int64_t>(1, s - static_cast<std::int64_t>(random() % 10000));
        ASSERT_TRUE(counts.remove(s));
        counts.add(to);
        s = to;
    }
    check("after moves");
    EXPECT_FALSE(counts.remove(3)) << "nobody holds 3";
    std::sort(held.begin(), held.end());
    EXPECT_EQ(counts.distinct(),
              static_cast<std::size_t>(std::unique(held.begin(), held.end()) - held.begin()));
}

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
    EXPECT_EQ(cache.keptScores(), 3u) << "distinct scores: 25000, 26000 and 30000";

    // A move from a score the kept ones no longer hold only adds the new one.
    cache.moved("b", 99999, 10000);
    EXPECT_EQ(cache.better("b", 20000, b.load(), t0), 1);
    // A change not told (a proven score): the kept counts answer until
    // they are read again, at once and whatever their age.
    cache.dropBoard("b");
    EXPECT_EQ(cache.better("b", 30001, b.load(), t0), 6) << "the kept counts meanwhile";
    cache.settle();
    EXPECT_EQ(b.reads, 2);
    EXPECT_EQ(cache.better("b", 30001, b.load(), t0), 3) << "read again after a drop";
    EXPECT_EQ(cache.keptScores(), 3u) << "25000, 30000 and 41000";
}

TEST(RankCache, OldScoresAreReadAgainAndLargeBoardsLessOften) {
    RankCache cache;
    Board b{{100, 200}};
    const auto t0 = RankCache::Clock::now();
    EXPECT_EQ(cache.better("b", 300, b.load(), t0), 2);
    b.scores = {50, 100, 200};  // written through another server
    EXPECT_EQ(cache.better("b", 300, b.load(), t0 + std::chrono::milliseconds(999)), 2);
    // Old: the request is answered from the kept counts while the cache's
    // thread reads them again for the next ones.
    EXPECT_EQ(cache.better("b", 300, b.load(), t0 + RankCache::freshFor(2)), 2);
    cache.settle();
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
    auto racing = [&](std::int64_t, std::size_t) -> std::optional<RankCache::Counts> {
        cache.moved("b", 200, 120);
        return RankCache::Counts{{100, 1}, {200, 1}};  // read before the move committed
    };
    EXPECT_EQ(cache.better("b", 150, racing, later), 1) << "the kept counts answer while the read runs";
    cache.settle();
    EXPECT_EQ(cache.better("b", 150, b.load(), later), 2) << "the patched counts, not the raced read";
    cache.settle();
    EXPECT_EQ(cache.better("b", 150, b.load(), later), 1) << "then those read again";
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

    EXPECT_EQ(cache.keptScores(), 1u);
}

// The limit is on distinct scores: any number of players on few scores is
// kept, one distinct score past the limit is counted by the caller, and a
// board larger than a page is read page by page.
TEST(RankCache, TheLimitCountsDistinctScoresAndLargeBoardsAreReadInPages) {
    RankCache::Limits limits;
    limits.distinctPerBoard = 3;
    RankCache cache(limits);
    const auto t0 = RankCache::Clock::now();
    Board crowded;
    crowded.scores.assign(10'000, 7);
    crowded.scores.insert(crowded.scores.end(), {5, 9, 9});
    EXPECT_EQ(cache.better("c", 8, crowded.load(), t0), 10'001);
    Board over{{5, 6, 7, 8}};
    EXPECT_EQ(cache.better("o", 8, over.load(), t0), std::nullopt);
    EXPECT_EQ(cache.better("o", 8, over.load(), t0 + RankCache::kRetryAfterFailure), std::nullopt);
    EXPECT_EQ(over.reads, 1) << "tried again only after kRetryAfterTooMany";
    EXPECT_EQ(cache.keptScores(), 3u) << "only the crowded board is kept";

    RankCache large;
    Board paged;
    for (std::int64_t s = 1; s <= static_cast<std::int64_t>(RankCache::kLoadPage) + 10; ++s) paged.scores.push_back(s);
    EXPECT_EQ(large.better("p", static_cast<std::int64_t>(RankCache::kLoadPage) + 5, paged.load(), t0),
              static_cast<std::int64_t>(RankCache::kLoadPage) + 4);
    EXPECT_EQ(paged.pages, 2);
}

}  // namespace
