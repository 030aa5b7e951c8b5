// How many players hold each score of one board, arranged so that "how many
// scores are strictly lower than s" costs a walk of a Fenwick tree over
// 4,096 ms buckets plus a search inside one bucket: its cost depends on the
// range of scores, never on how many players the board has.
//
// Memory: 8 bytes per distinct score (doubling vectors: up to 16), and 32
// bytes per bucket up to the highest score (at most 32,768 buckets, 1 MB,
// for the day-long scores the boards take).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace server::games {

class ScoreCounts {
public:
    static constexpr int kBucketShift = 12;  // 4,096 ms per bucket
    // Scores the counts can hold: 0 to 2^31 - 1 ms.
    static bool holds(std::int64_t score) { return score >= 0 && score <= INT32_MAX; }

    // `count` more players at `score` (holds(score) must be true). Adding in
    // ascending order, as a load does, appends.
    void add(std::int64_t score, std::uint32_t count = 1);
    // One player fewer at `score`; false when nobody holds it.
    bool remove(std::int64_t score);
    // Players with a score strictly lower than `score`.
    std::int64_t below(std::int64_t score) const;

    std::int64_t players() const { return players_; }
    std::size_t distinct() const { return distinct_; }
    std::size_t bytes() const;

private:
    struct Entry {
        std::uint32_t score;
        std::uint32_t count;
    };
    void grow(std::size_t bucket);
    void addToTree(std::size_t bucket, std::int64_t delta);
    std::int64_t bucketsBelow(std::size_t bucket) const;  // players in buckets [0, bucket)

    std::vector<std::vector<Entry>> buckets_;  // each sorted by score
    std::vector<std::int64_t> tree_;           // Fenwick tree, 1-based: tree_[0] unused
    std::int64_t players_ = 0;
    std::size_t distinct_ = 0;
};

}  // namespace server::games
