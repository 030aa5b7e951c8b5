/*
 * Keeps one lazily created generator for the process; installing a source before the first draw
 * means the operating system is not asked for a seed.
 */
#include "economy/RandomSource.h"

#include <optional>

namespace economy {

namespace {
std::optional<RandomSource>& slot() {
    static std::optional<RandomSource> source;
    return source;
}
}  // namespace

RandomSource RandomSource::fromOs() {
    std::random_device device;
    // Two draws fill the upper and lower halves of the 64-bit seed.
    const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return RandomSource(seed);
}

RandomSource& random() {
    if (!slot()) slot().emplace(RandomSource::fromOs());
    return *slot();
}

void installRandom(RandomSource source) { slot() = source; }

}  // namespace economy
