// The room service's rules without a network or a thread: peers connect,
// send messages and go in whatever order the caller chooses, and the
// service answers as it would over ENet. Every answer is checked to be a
// message a client can read and small enough for the transport, and is
// then counted and dropped. Time moves only when the caller moves it. For
// the fuzz harness of room-state sequences and for tests.
#pragma once

#include "server/rooms/RoomServer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace server {

class RoomSession {
public:
    explicit RoomSession(const RoomServerOptions& options = {});
    ~RoomSession();
    RoomSession(const RoomSession&) = delete;
    RoomSession& operator=(const RoomSession&) = delete;

    // A new peer; `address` tells peers apart by address ("10.0.0.N").
    std::uint32_t connect(int address);
    void receive(std::uint32_t peer, const std::vector<std::uint8_t>& message, std::uint8_t channel, bool reliable);
    void disconnect(std::uint32_t peer);
    // Moves the clock and runs the end of a round (moves, lobby changes).
    void advance(double seconds);

    bool connected(std::uint32_t peer) const;
    std::size_t rooms() const;
    std::size_t answers() const { return answers_; }
    // An answer a client could not read or the transport would drop; 0 when none.
    std::size_t badAnswers() const { return badAnswers_; }
    const RoomServerStats& stats() const { return stats_; }

    class Host;

private:
    RoomServerOptions options_;
    RoomServerStats stats_;
    std::unique_ptr<RoomServer::State> state_;
    struct Driver;
    std::unique_ptr<Driver> driver_;
    std::size_t answers_ = 0;
    std::size_t badAnswers_ = 0;
    std::uint32_t lastPeer_ = 0;
};

}  // namespace server
