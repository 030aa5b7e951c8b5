// The economy's one random source: the case reel's cells and spin, the
// wheel's slow-down. The game seeds it from the operating system; tests and
// `airstrafe economy simulate` install a seeded one. Main thread only.
#pragma once

#include <cstdint>
#include <random>

namespace economy {

class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : engine_(seed) {}
    static RandomSource fromOs();

    // Uniform over lo..hi, both included.
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    // Uniform over [lo, hi); lo itself when the range is empty.
    float rangeFloat(float lo, float hi) {
        if (!(hi > lo)) return lo;
        return std::uniform_real_distribution<float>(lo, hi)(engine_);
    }

private:
    std::mt19937_64 engine_;
};

// The process-wide source (seeded from the OS on first use).
RandomSource& random();
// Replaces it, e.g. with RandomSource(seed).
void installRandom(RandomSource source);

}  // namespace economy
