#include "server/games/RankCache.h"

namespace server::games {

RankCache::RankCache() : RankCache(Limits{}) {}

RankCache::~RankCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        refreshes_.clear();
    }
    wake_.notify_all();
    if (refresher_.joinable()) refresher_.join();
}

void RankCache::refreshLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !refreshes_.empty(); });
        if (stopping_) return;
        Refresh job = std::move(refreshes_.front());
        refreshes_.pop_front();
        refreshing_ = true;
        lock.unlock();
        std::optional<ScoreCounts> counts;
        bool tooMany = false;
        try {
            counts = read(job.load, job.limit, tooMany);
        } catch (...) {
            counts.reset();  // taken as a failed read: counted until the retry
        }
        lock.lock();
        Entry& entry = entries_[job.board];
        entry.reloading = false;
        keep(entry, std::move(counts), tooMany, job.started, job.generation, job.drops);
        refreshing_ = false;
        if (refreshes_.empty()) settled_.notify_all();
    }
}

void RankCache::settle() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [this] { return refreshes_.empty() && !refreshing_; });
}

std::chrono::milliseconds RankCache::freshFor(std::int64_t players) {
    return std::chrono::milliseconds(1000 * (1 + players / 100'000));
}

void RankCache::setLimits(Limits limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

std::optional<ScoreCounts> RankCache::read(const Load& load, std::size_t limit, bool& tooMany) const {
    ScoreCounts counts;
    std::int64_t from = 0;
    for (;;) {
        // Pages, so that what a read holds at once stays small whatever
        // the board's size.
        std::optional<Counts> page = load(from, kLoadPage);
        if (!page) return std::nullopt;
        for (const auto& [score, players] : *page) {
            if (!ScoreCounts::holds(score) || score < from || players <= 0 || players > UINT32_MAX)
                return std::nullopt;  // not what the board's rows can hold
            counts.add(score, static_cast<std::uint32_t>(players));
        }
        if (counts.distinct() > limit) {
            tooMany = true;
            return std::nullopt;
        }
        if (page->size() < kLoadPage) return counts;
        from = page->back().first + 1;
    }
}

std::optional<std::int64_t> RankCache::better(const std::string& board, std::int64_t score, const Load& load,
                                              Clock::time_point now) {
    std::unique_lock lock(mutex_);
    Entry& entry = entries_[board];  // map nodes stay put while the lock is let go
    const bool fresh = entry.counts && !entry.dirty && now - entry.loaded < freshFor(entry.counts->players());
    // One request reads the counts again while the others go on with the
    // kept ones (or count, when there are none yet).
    if (!fresh && !entry.reloading && now >= entry.retryAt && entry.counts) {
        entry.reloading = true;
        refreshes_.push_back({board, load, now, entry.generation, entry.drops, limits_.distinctPerBoard});
        if (!refresher_.joinable()) refresher_ = std::thread([this] { refreshLoop(); });
        wake_.notify_one();
    } else if (!fresh && !entry.reloading && now >= entry.retryAt) {
        // Nothing kept yet: this request reads, the others count meanwhile.
        entry.reloading = true;
        const std::uint64_t generation = entry.generation, drops = entry.drops;
        const std::size_t limit = limits_.distinctPerBoard;
        lock.unlock();
        std::optional<ScoreCounts> counts;
        bool tooMany = false;
        try {
            counts = read(load, limit, tooMany);
        } catch (...) {
            lock.lock();
            entry.reloading = false;  // the next request tries again
            throw;
        }
        lock.lock();
        entry.reloading = false;
        keep(entry, std::move(counts), tooMany, now, generation, drops);
    }
    if (!entry.counts) return std::nullopt;
    return entry.counts->below(score);
}

void RankCache::keep(Entry& entry, std::optional<ScoreCounts> counts, bool tooMany, Clock::time_point started,
                     std::uint64_t generation, std::uint64_t drops) {
    if (entry.generation != generation) return;  // moved meanwhile: the next request reads again
    const std::size_t old = entry.counts ? entry.counts->distinct() : 0;
    if (counts && kept_ - old + counts->distinct() > limits_.distinctKept) tooMany = true;
    if (!counts || tooMany) {
        // Counted by the callers until the retry; what was kept goes, being old.
        kept_ -= old;
        entry.counts.reset();
        entry.retryAt = started + (tooMany ? kRetryAfterTooMany : kRetryAfterFailure);
        return;
    }
    kept_ = kept_ - old + counts->distinct();
    entry.counts = std::move(counts);
    entry.loaded = started;
    entry.dirty = entry.drops != drops;
}

void RankCache::moved(const std::string& board, std::optional<std::int64_t> from, std::int64_t to) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(board);
    if (it == entries_.end()) return;
    Entry& entry = it->second;
    ++entry.generation;
    if (!entry.counts) return;
    ScoreCounts& counts = *entry.counts;
    if (!ScoreCounts::holds(to)) {  // not a score the boards take: read again
        kept_ -= counts.distinct();
        entry.counts.reset();
        return;
    }
    const std::size_t before = counts.distinct();
    if (from) counts.remove(*from);  // a score the kept counts no longer hold stays away
    counts.add(to);
    kept_ = kept_ - before + counts.distinct();
}

void RankCache::dropBoard(const std::string& board) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(board);
    if (it == entries_.end()) return;
    ++it->second.drops;
    it->second.dirty = true;
}

std::size_t RankCache::keptScores() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::size_t RankCache::keptBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [board, entry] : entries_)
        if (entry.counts) total += entry.counts->bytes();
    return total;
}

}  // namespace server::games
