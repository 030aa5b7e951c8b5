#include "server/metrics/RoomMetrics.h"

#include "server/rooms/RoomServer.h"

namespace server::metrics {

std::vector<GaugeHandle> watchRooms(const RoomServerStats& stats) {
    auto& r = Registry::global();
    auto read = [](const std::atomic<std::uint64_t>& figure) {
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
    handles.push_back(r.counterFrom("airstrafe_room_receive_drops_total",
                                    "Datagrams the kernel dropped for a full receive buffer of the room socket",
                                    read(stats.receiveDrops)));
    handles.push_back(r.gauge("airstrafe_room_receive_buffer_bytes", "The room socket's receive buffer, as the kernel reports it",
                              read(stats.receiveBufferBytes)));
    handles.push_back(r.gauge("airstrafe_room_directory_up", "1 while the room directory is in use",
                              [&stats] { return stats.directoryUp.load(std::memory_order_relaxed) ? 1.0 : 0.0; }));
    handles.push_back(r.gauge("airstrafe_room_directory_remote_rooms", "Rooms of other room servers in the lobbies",
                              read(stats.remoteRooms)));
    handles.push_back(r.counterFrom("airstrafe_room_redirects_total", "Joins sent to the room server holding the room",
                                    read(stats.redirected)));
    return handles;
}

}  // namespace server::metrics
