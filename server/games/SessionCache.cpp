#include "server/games/SessionCache.h"

namespace server::games {

std::optional<SessionCache::Row> SessionCache::find(const std::string& sessionId, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(sessionId);
    if (it == entries_.end()) return std::nullopt;
    if (now - it->second.readAt >= kFreshFor) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.row;
}

std::uint64_t SessionCache::readStarts() {
    std::lock_guard lock(mutex_);
    return generation_;
}

void SessionCache::put(const std::string& sessionId, Row row, std::uint64_t readStarted,
                       Clock::time_point readAt) {
    std::lock_guard lock(mutex_);
    if (readStarted != generation_) return;
    // Stale rows go once per kFreshFor, so the map (and a sweep of it by
    // dropAccount) holds about the sessions of the last second.
    const auto now = readAt;  // moments before now; keeps the cache's clock the caller's
    if (entries_.size() >= kMaxEntries || now - lastSweep_ >= kFreshFor) {
        dropStale(now);
        lastSweep_ = now;
    }
    if (entries_.size() >= kMaxEntries) return;
    entries_.insert_or_assign(sessionId, Entry{std::move(row), readAt});
}

void SessionCache::drop(const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    entries_.erase(sessionId);
    ++generation_;
}

void SessionCache::dropAccount(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& e) { return e.second.row.accountId == accountId; });
    ++generation_;
}

std::size_t SessionCache::size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void SessionCache::dropStale(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& e) { return now - e.second.readAt >= kFreshFor; });
}

}  // namespace server::games
