// Room-service notifications. A component implements the ones it needs and
// subscribes; the returned Subscription unsubscribes when it is destroyed,
// so holding it as a member keeps the component from ever being called
// after it is gone. Every notification arrives on the main thread in frame
// step 1, never inside the call that caused it.
#pragma once

#include "platform/rooms/RoomTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace rooms {

class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;
    virtual void onConnectedToMaster() {}
    virtual void onJoinedLobby() {}
    virtual void onJoinedRoom() {}
    virtual void onLeftRoom() {}
    virtual void onCreateRoomFailed(const std::string& reason) { (void)reason; }
    virtual void onJoinRoomFailed(const std::string& reason) { (void)reason; }
    // The answer to checkPassword: the service alone knows a room's password.
    virtual void onPasswordChecked(const std::string& room, bool accepted, const std::string& reason) {
        (void)room, (void)accepted, (void)reason;
    }
    virtual void onRoomListUpdate(const std::vector<RoomInfo>& rooms) { (void)rooms; }
    virtual void onRoomPropertiesUpdate(const Properties& changed) { (void)changed; }
    virtual void onPlayerEnteredRoom(const Player& player) { (void)player; }
    virtual void onPlayerLeftRoom(const Player& player) { (void)player; }
    virtual void onConnectionFailed(const std::string& reason) { (void)reason; }
    virtual void onDisconnected(const std::string& reason) { (void)reason; }
};

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<std::vector<RoomCallbacks*>> list, RoomCallbacks* target)
        : list_(std::move(list)), target_(target) {}
    Subscription(Subscription&& o) noexcept : list_(std::move(o.list_)), target_(o.target_) { o.target_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            list_ = std::move(o.list_);
            target_ = o.target_;
            o.target_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto list = list_.lock(); list && target_) std::erase(*list, target_);
        target_ = nullptr;
        list_.reset();
    }

private:
    std::weak_ptr<std::vector<RoomCallbacks*>> list_;
    RoomCallbacks* target_ = nullptr;
};

}  // namespace rooms
