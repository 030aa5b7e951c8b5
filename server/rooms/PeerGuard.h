// Per-peer flood limit and rule-breaking record of the room service. Every
// message spends a token; tokens come back at `rate` per second up to
// `burst`. A message without a token is dropped and counts as a strike,
// as does every refused rule break; strikes fade at `strikeDecay` per
// second and a peer that reaches `strikeLimit` is disconnected.
#pragma once

#include <algorithm>

namespace server {

struct GuardLimits {
    double rate = 500.0;   // messages per second, sustained
    double burst = 1000.0;
    double strikeLimit = 100.0;
    double strikeDecay = 10.0;  // per second
};

class PeerGuard {
public:
    explicit PeerGuard(const GuardLimits& limits = {}, double now = 0.0)
        : limits_(limits), tokens_(limits.burst), last_(now) {}

    // True when a message may pass now.
    bool take(double now) {
        refill(now);
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }
    // Adds strikes; true once the peer has earned a disconnect.
    bool strike(double now, double weight) {
        refill(now);
        strikes_ += weight;
        return strikes_ >= limits_.strikeLimit;
    }
    double strikes() const { return strikes_; }

private:
    void refill(double now) {
        const double dt = std::max(0.0, now - last_);
        last_ = now;
        tokens_ = std::min(limits_.burst, tokens_ + dt * limits_.rate);
        strikes_ = std::max(0.0, strikes_ - dt * limits_.strikeDecay);
    }
    GuardLimits limits_;
    double tokens_;
    double strikes_ = 0.0;
    double last_;
};

}  // namespace server
