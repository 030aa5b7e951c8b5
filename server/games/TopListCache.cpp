#include "server/games/TopListCache.h"

namespace server::games {

std::shared_ptr<const TopListCache::Rows> TopListCache::get(const std::string& board, const Load& load) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(board); it != entries_.end() && Clock::now() - it->second.loaded < kFreshFor)
            return it->second.rows;
        generation = generation_;
    }
    const Clock::time_point started = Clock::now();
    auto rows = load();
    if (!rows) return nullptr;
    auto kept = std::make_shared<const Rows>(std::move(*rows));
    std::lock_guard lock(mutex_);
    if (generation == generation_) entries_[board] = Entry{kept, started};
    return kept;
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
