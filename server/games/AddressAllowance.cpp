#include "server/games/AddressAllowance.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstdio>

namespace server::games {

namespace {
// Addresses kept before full buckets (nothing to remember) are let go.
constexpr std::size_t kPruneAbove = 65536;
}  // namespace

std::string AddressAllowance::keyOf(const std::string& address) {
    unsigned char b[16];
    if (inet_pton(AF_INET6, address.c_str(), b) != 1) return address;
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(b, b + 12, kMapped)) {
        char v4[INET_ADDRSTRLEN];
        return inet_ntop(AF_INET, b + 12, v4, sizeof v4) ? std::string(v4) : address;
    }
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", b[0], b[1], b[2], b[3],
                  b[4], b[5], b[6], b[7]);
    return prefix;
}

AddressAllowance::Bucket& AddressAllowance::bucket(const std::string& key, Clock::time_point now) {
    if (buckets_.size() > kPruneAbove) {
        std::erase_if(buckets_, [&](const auto& entry) {
            const double refilled =
                std::chrono::duration<double>(now - entry.second.at).count() / refillSeconds_;
            return entry.second.uses + refilled >= burst_;
        });
    }
    auto [it, added] = buckets_.try_emplace(key, Bucket{static_cast<double>(burst_), now});
    Bucket& b = it->second;
    if (!added) {
        const double refilled = std::chrono::duration<double>(now - b.at).count() / refillSeconds_;
        b.uses = std::min(static_cast<double>(burst_), b.uses + std::max(0.0, refilled));
        b.at = std::max(b.at, now);
    }
    return b;
}

bool AddressAllowance::take(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (burst_ <= 0) return true;
    Bucket& b = bucket(keyOf(address), now);
    if (b.uses < 1.0) return false;
    b.uses -= 1.0;
    return true;
}

double AddressAllowance::waitSeconds(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (burst_ <= 0) return 0.0;
    const Bucket& b = bucket(keyOf(address), now);
    return b.uses >= 1.0 ? 0.0 : (1.0 - b.uses) * refillSeconds_;
}

void AddressAllowance::set(int burst, double refillSeconds) {
    std::lock_guard lock(mutex_);
    burst_ = burst;
    refillSeconds_ = refillSeconds;
    buckets_.clear();
}

}  // namespace server::games
