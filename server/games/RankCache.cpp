#include "server/games/RankCache.h"

#include <algorithm>

namespace server::games {

std::chrono::milliseconds RankCache::freshFor(std::size_t scores) {
    return std::chrono::milliseconds(1000 * (1 + static_cast<std::int64_t>(scores / 100'000)));
}

std::optional<std::int64_t> RankCache::better(const std::string& board, std::int64_t score, const Load& load,
                                              Clock::time_point now) {
    std::unique_lock lock(mutex_);
    Entry& entry = entries_[board];  // map nodes stay put while the lock is let go
    const bool fresh = entry.scores && now - entry.loaded < freshFor(entry.scores->size());
    // One request reads the scores again while the others go on with the
    // kept ones (or count, when there are none yet).
    if (!fresh && !entry.reloading && now >= entry.retryAt) {
        entry.reloading = true;
        const std::uint64_t generation = entry.generation;
        lock.unlock();
        std::optional<Scores> scores;
        try {
            scores = load(kMaxScoresPerBoard + 1);
        } catch (...) {
            lock.lock();
            entry.reloading = false;  // the next request tries again
            throw;
        }
        lock.lock();
        entry.reloading = false;
        keep(entry, std::move(scores), now, generation);
    }
    if (!entry.scores) return std::nullopt;
    const auto at = std::lower_bound(entry.scores->begin(), entry.scores->end(), score);
    return static_cast<std::int64_t>(at - entry.scores->begin());
}

void RankCache::keep(Entry& entry, std::optional<Scores> scores, Clock::time_point started,
                     std::uint64_t generation) {
    if (entry.generation != generation) return;  // changed meanwhile: the next request reads again
    const std::size_t old = entry.scores ? entry.scores->size() : 0;
    if (!scores || scores->size() > kMaxScoresPerBoard || kept_ - old + scores->size() > kMaxScoresKept) {
        // Counted by the callers until the retry; what was kept goes, being old.
        kept_ -= old;
        entry.scores.reset();
        entry.retryAt = started + (scores ? kRetryAfterTooMany : kRetryAfterFailure);
        return;
    }
    kept_ = kept_ - old + scores->size();
    entry.scores = std::move(scores);
    entry.loaded = started;
}

void RankCache::moved(const std::string& board, std::optional<std::int64_t> from, std::int64_t to) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(board);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    ++entry.generation;
    if (!entry.scores) return;
    Scores& s = *entry.scores;
    if (from) {
        const auto old = std::lower_bound(s.begin(), s.end(), *from);
        if (old != s.end() && *old == *from) {
            s.erase(old);
            --kept_;
        }
    }
    s.insert(std::upper_bound(s.begin(), s.end(), to), to);
    ++kept_;
}

void RankCache::dropBoard(const std::string& board) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(board);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    ++entry.generation;
    if (entry.scores) kept_ -= entry.scores->size();
    entry.scores.reset();
}

std::size_t RankCache::keptScores() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

}  // namespace server::games
