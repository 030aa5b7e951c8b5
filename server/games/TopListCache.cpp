#include "server/games/TopListCache.h"

namespace server::games {

std::shared_ptr<const TopListCache::Rows> TopListCache::get(const std::string& board, const Load& load) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(board); it != entries_.end()) {
            Entry& entry = it->second;
            // When the rows grow old, one request reads them again while the
            // others go on with the old ones for that moment: every worker
            // reading the same rows at once made the slowest answers.
            if (Clock::now() - entry.loaded < kFreshFor || entry.reloading) return entry.rows;
            entry.reloading = true;
        }
        generation = generation_;
    }
    const Clock::time_point started = Clock::now();
    auto rows = load();
    std::shared_ptr<const Rows> kept;
    if (rows) kept = std::make_shared<const Rows>(std::move(*rows));
    std::lock_guard lock(mutex_);
    if (kept && generation == generation_) {
        entries_[board] = Entry{kept, started, false};
    } else if (auto it = entries_.find(board); it != entries_.end()) {
        it->second.reloading = false;  // the next request tries again
    }
    return kept;
}

std::shared_ptr<const TopListCache::Rows> TopListCache::kept(const std::string& board) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(board);
    if (it == entries_.end()) return nullptr;
    const Entry& entry = it->second;
    return Clock::now() - entry.loaded < kFreshFor || entry.reloading ? entry.rows : nullptr;
}

void TopListCache::dropBoard(const std::string& board) {
    std::lock_guard lock(mutex_);
    entries_.erase(board);
    ++generation_;
}

void TopListCache::dropAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    ++generation_;
}

}  // namespace server::games
