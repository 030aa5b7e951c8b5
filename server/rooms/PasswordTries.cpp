#include "server/rooms/PasswordTries.h"

#include <algorithm>
#include <cmath>

namespace server {

double PasswordTries::waitFor(const std::string& address, double now) const {
    auto it = tries_.find(address);
    if (it == tries_.end()) return 0.0;
    return std::max(0.0, it->second.blockedUntil - now);
}

void PasswordTries::wrong(const std::string& address, double now) {
    Record& r = tries_[address];
    ++r.wrong;
    r.last = now;
    if (r.wrong >= kFreeTries) r.blockedUntil = now + std::min(kMaxWaitSeconds, std::ldexp(1.0, std::min(r.wrong - kFreeTries, 16)));
}

void PasswordTries::prune(double now) {
    std::erase_if(tries_, [now](const auto& kv) { return now - kv.second.last > 600.0 && now >= kv.second.blockedUntil; });
}

std::string PasswordTries::addressOf(const std::string& peerAddress) {
    const auto colon = peerAddress.rfind(':');
    return colon == std::string::npos ? peerAddress : peerAddress.substr(0, colon);
}

}  // namespace server
