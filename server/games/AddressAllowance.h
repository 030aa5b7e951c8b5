// A per-address allowance that refills with time (a token bucket): each
// address may do a thing `burst` times at once and then once every
// `refillSeconds`. IPv6 addresses count by their /64, which one host is
// commonly given whole. Safe to call from any thread.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server::games {

class AddressAllowance {
public:
    using Clock = std::chrono::steady_clock;
    AddressAllowance(int burst, double refillSeconds) : burst_(burst), refillSeconds_(refillSeconds) {}

    // Takes one use for `address`; false when it has none left. A burst of 0
    // allows everything.
    bool take(const std::string& address, Clock::time_point now = Clock::now());
    // Seconds until `address` has a use again (0: it has one).
    double waitSeconds(const std::string& address, Clock::time_point now = Clock::now());

    void set(int burst, double refillSeconds);

    // The key an address counts under: the address itself, an IPv4-mapped
    // IPv6 address as its IPv4 one, other IPv6 addresses by their /64.
    static std::string keyOf(const std::string& address);

private:
    struct Bucket {
        double uses = 0.0;
        Clock::time_point at;
    };
    Bucket& bucket(const std::string& key, Clock::time_point now);

    std::mutex mutex_;
    int burst_;
    double refillSeconds_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server::games
