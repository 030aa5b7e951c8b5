#include "server/games/CopiedRuns.h"

#include <algorithm>

namespace server::games {

bool samePath(const std::vector<run::replay::TrackPoint>& a, const std::vector<run::replay::TrackPoint>& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    if (shorter < kSamePathMinPoints || std::max(a.size(), b.size()) - shorter > kSamePathSlackPoints)
        return false;
    for (std::size_t i = 0; i < shorter; ++i) {
        const engine::vec3 d = a[i].position - b[i].position;
        if (d.x * d.x + d.y * d.y + d.z * d.z > kSamePathMetres * kSamePathMetres) return false;
    }
    return true;
}

}  // namespace server::games
