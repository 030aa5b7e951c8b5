#include "server/games/ScoreCounts.h"

#include <algorithm>

namespace server::games {

namespace {
std::size_t bucketOf(std::int64_t score) { return static_cast<std::size_t>(score) >> ScoreCounts::kBucketShift; }
}  // namespace

void ScoreCounts::grow(std::size_t bucket) {
    if (bucket < buckets_.size()) return;
    // Powers of two, so that a board whose scores rise is rebuilt a few
    // times only; the tree is built again from the bucket totals.
    std::size_t size = std::max<std::size_t>(buckets_.size(), 16);
    while (size <= bucket) size *= 2;
    std::vector<std::int64_t> totals(size, 0);
    for (std::size_t b = 0; b < buckets_.size(); ++b)
        for (const Entry& e : buckets_[b]) totals[b] += e.count;
    buckets_.resize(size);
    tree_.assign(size + 1, 0);
    for (std::size_t i = 1; i <= size; ++i) {
        tree_[i] += totals[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= size) tree_[parent] += tree_[i];
    }
}

void ScoreCounts::addToTree(std::size_t bucket, std::int64_t delta) {
    for (std::size_t i = bucket + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

std::int64_t ScoreCounts::bucketsBelow(std::size_t bucket) const {
    std::int64_t sum = 0;
    for (std::size_t i = bucket; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
}

void ScoreCounts::add(std::int64_t score, std::uint32_t count) {
    if (count == 0) return;
    const std::size_t b = bucketOf(score);
    grow(b);
    auto& entries = buckets_[b];
    const auto value = static_cast<std::uint32_t>(score);
    auto at = entries.empty() || entries.back().score < value
                  ? entries.end()
                  : std::lower_bound(entries.begin(), entries.end(), value,
                                     [](const Entry& e, std::uint32_t s) { return e.score < s; });
    if (at != entries.end() && at->score == value) {
        at->count += count;
    } else {
        entries.insert(at, Entry{value, count});
        ++distinct_;
    }
    addToTree(b, count);
    players_ += count;
}

bool ScoreCounts::remove(std::int64_t score) {
    if (!holds(score)) return false;
    const std::size_t b = bucketOf(score);
    if (b >= buckets_.size()) return false;
    auto& entries = buckets_[b];
    const auto value = static_cast<std::uint32_t>(score);
    auto at = std::lower_bound(entries.begin(), entries.end(), value,
                               [](const Entry& e, std::uint32_t s) { return e.score < s; });
    if (at == entries.end() || at->score != value) return false;
    if (--at->count == 0) {
        entries.erase(at);
        --distinct_;
    }
    addToTree(b, -1);
    --players_;
    return true;
}

std::int64_t ScoreCounts::below(std::int64_t score) const {
    if (score <= 0) return 0;
    const std::size_t b = bucketOf(score);
    if (b >= buckets_.size()) return players_;
    std::int64_t sum = bucketsBelow(b);
    // At most 4,096 distinct scores in a bucket: a bounded scan.
    for (const Entry& e : buckets_[b]) {
        if (e.score >= score) break;
        sum += e.count;
    }
    return sum;
}

std::size_t ScoreCounts::bytes() const {
    std::size_t total = buckets_.size() * sizeof(buckets_[0]) + tree_.size() * sizeof(tree_[0]);
    for (const auto& entries : buckets_) total += entries.capacity() * sizeof(Entry);
    return total;
}

}  // namespace server::games
