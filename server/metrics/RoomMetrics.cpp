#include "server/metrics/RoomMetrics.h"

#include "server/rooms/RoomServer.h"

namespace server::metrics {

std::vector<GaugeHandle> watchRooms(const RoomServerStats& stats) {
    auto& r = Registry::global();
    auto read = [&stats](const std::atomic<std::uint64_t>& figure) {
        return [&figure] { return static_cast<double>(figure.load(std::memory_order_relaxed)); };
    };
    std::vector<GaugeHandle> handles;
    handles.push_back(r.gauge("airstrafe_rooms", "Open rooms", read(stats.rooms)));
    handles.push_back(r.gauge("airstrafe_room_peers", "Connected room-service peers", read(stats.peers)));
    handles.push_back(r.counterFrom("airstrafe_room_messages_received_total", "Messages received from peers",
                                    read(stats.received)));
    handles.push_back(r.counterFrom("airstrafe_room_messages_delivered_total",
                                    "Messages handed to peers (one per receiver)", read(stats.delivered)));
    handles.push_back(r.counterFrom("airstrafe_room_messages_refused_total", "Messages refused by the guard",
                                    read(stats.refused)));
    handles.push_back(r.counterFrom("airstrafe_room_cpu_seconds_total",
                                    "CPU time of the room service's thread",
                                    [&stats] { return stats.cpuSeconds.load(std::memory_order_relaxed); }));
    return handles;
}

}  // namespace server::metrics
