// Wrong room passwords per address. The first few tries are free; after
// that every wrong one doubles the wait before the next may be checked
// (1 s, 2 s, 4 s ... up to a minute), whatever room it is for and however
// often the peer reconnects. A right password clears the record.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace server {

class PasswordTries {
public:
    static constexpr int kFreeTries = 3;
    static constexpr double kMaxWaitSeconds = 60.0;

    // Seconds until `address` may try again; 0 when it may now.
    double waitFor(const std::string& address, double now) const;
    void wrong(const std::string& address, double now);
    void right(const std::string& address) { tries_.erase(address); }
    // Forgets addresses that have been quiet for ten minutes.
    void prune(double now);
    std::size_t size() const { return tries_.size(); }

    // "a.b.c.d:port" -> "a.b.c.d": reconnecting from a new port is the same address.
    static std::string addressOf(const std::string& peerAddress);

private:
    struct Record {
        int wrong = 0;
        double blockedUntil = 0.0;
        double last = 0.0;
    };
    std::unordered_map<std::string, Record> tries_;
};

}  // namespace server
