// The real room service on a free loopback port and real online clients
// talking to it over ENet, for integration tests. Clients keep only the
// object table (several of them share this process); frames run until a
// condition holds, with a generous limit.
#pragma once

#include "platform/engine/Engine.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "platform/services/Services.h"
#include "server/rooms/RoomServer.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testutil {

// Everything one client was told, in order.
struct Heard : rooms::RoomCallbacks {
    std::vector<std::string> events;
    std::vector<rooms::Properties> propertyUpdates;
    std::vector<rooms::RoomInfo> lastList;
    int lists = 0;
    std::string joinFailed, createFailed, disconnected;

    void onConnectedToMaster() override { events.push_back("master"); }
    void onJoinedLobby() override { events.push_back("lobby"); }
    void onJoinedRoom() override { events.push_back("joined"); }
    void onLeftRoom() override { events.push_back("left"); }
    void onCreateRoomFailed(const std::string& r) override { createFailed = r; }
    void onJoinRoomFailed(const std::string& r) override { joinFailed = r; }
    void onRoomListUpdate(const std::vector<rooms::RoomInfo>& list) override {
        lastList = list;
        ++lists;
    }
    void onRoomPropertiesUpdate(const rooms::Properties& p) override { propertyUpdates.push_back(p); }
    void onPlayerEnteredRoom(const rooms::Player& p) override { events.push_back("entered:" + p.nickname); }
    void onPlayerLeftRoom(const rooms::Player& p) override { events.push_back("leftroom:" + p.nickname); }
    void onDisconnected(const std::string& r) override { disconnected = r; }
};

struct Peer {
    std::unique_ptr<rooms::OnlineRoomClient> client;
    Heard heard;
    rooms::Subscription sub;
    std::vector<std::pair<int, rooms::RpcCall>> calls;

    rooms::OnlineRoomClient* operator->() { return client.get(); }
    bool heardCall(const std::string& name) const {
        for (const auto& [id, c] : calls)
            if (c.name == name) return true;
        return false;
    }
};

class RoomFixture : public ::testing::Test {
protected:
    RoomFixture() {
        services::mainThread().clear();
        server::RoomServerOptions options;
        options.port = 0;
        customise(options);
        std::string error;
        EXPECT_TRUE(server_.start(options, error)) << error;
    }
    virtual void customise(server::RoomServerOptions&) {}

    // A client connected to the lobby under `version`.
    Peer& connect(const std::string& nickname, const std::string& version = rooms::kGameVersion) {
        auto p = std::make_unique<Peer>();
        p->client = std::make_unique<rooms::OnlineRoomClient>(
            rooms::OnlineSettings{.host = "127.0.0.1", .port = server_.port(), .spawnRemoteObjects = false});
        p->sub = p->client->subscribe(p->heard);
        Peer* raw = p.get();
        p->client->onCall = [raw](int viewId, const rooms::RpcCall& c) { raw->calls.emplace_back(viewId, c); };
        p->client->setNickName(nickname);
        p->client->connectUsingSettings(version);
        peers_.push_back(std::move(p));
        EXPECT_TRUE(until([raw] { return raw->client->inLobby(); })) << nickname << " never reached the lobby";
        return *raw;
    }

    // Joins or creates `room` and waits until inside.
    void enter(Peer& p, const std::string& room, rooms::RoomOptions options = {}) {
        ASSERT_TRUE(p->joinOrCreateRoom(room, options));
        ASSERT_TRUE(until([&] { return p->inRoom(); })) << "never entered " << room;
    }

    bool until(const std::function<bool()>& done, double seconds = 20.0) {
        return runFramesUntil(engine_, done, seconds);
    }
    // A few frames for messages that must not arrive.
    void settle(int frames = 30) {
        for (int i = 0; i < frames; ++i) {
            engine_.runFrame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    engine::Engine engine_;
    server::RoomServer server_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace testutil
