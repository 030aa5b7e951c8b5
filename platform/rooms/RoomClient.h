// The room-service client as the game sees it. This first cut carries only
// the offline switch that the mode handlers flip; rooms, properties,
// networked objects and remote calls join it with the multiplayer work.
#pragma once

namespace rooms {

class RoomClient {
public:
    virtual ~RoomClient() = default;
    virtual void setOfflineMode(bool on) { offline_ = on; }
    bool offlineMode() const { return offline_; }

private:
    bool offline_ = false;
};

// The process-wide client.
RoomClient& client();

}  // namespace rooms
