// The room service's live figures as metrics, read from its stats at scrape
// time for as long as the handles live.
#pragma once

#include "server/metrics/Metrics.h"

#include <vector>

namespace server {
struct RoomServerStats;
}

namespace server::metrics {

std::vector<GaugeHandle> watchRooms(const RoomServerStats& stats);

}  // namespace server::metrics
