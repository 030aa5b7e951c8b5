/*
 * Drives the process-wide room client with no server behind it. Requests such as creating or
 * leaving a room return at once, while their callbacks wait for the next engine frame, so the
 * tests alternate requests with `frame()` and compare the recorded events in order. Remote calls
 * are the exception and run inside `rpc` itself. The fixture replaces the client before each test,
 * because that client is shared by the whole process.
 */
#include "platform/engine/Engine.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rooms;

namespace {

struct Recorder : RoomCallbacks {
    std::vector<std::string> seen;
    Properties lastProps;
    void onConnectedToMaster() override { seen.push_back("master"); }
    void onJoinedLobby() override { seen.push_back("lobby"); }
    // Reads the room inside the callback, so the client must have set it before it announces the
    // join.
    void onJoinedRoom() override { seen.push_back("joined:" + client().currentRoom()->name); }
    void onLeftRoom() override { seen.push_back("left"); }
    void onRoomPropertiesUpdate(const Properties& p) override {
        seen.push_back("props:" + std::to_string(p.size()));
        lastProps = p;
    }
    void onDisconnected(const std::string&) override { seen.push_back("disconnected"); }
};

struct Offline : ::testing::Test {
    engine::Engine e;
    Recorder rec;
    // Declared after `rec` so that it is destroyed first and the client stops calling the recorder
    // before that is gone.
    Subscription sub;

    Offline() {
        services::mainThread().clear();
        // Drops what an earlier test left in the shared client. Subscribing has to come
        // afterwards, or the recorder would be attached to the client being replaced.
        setClient(nullptr);
        sub = client().subscribe(rec);
        // The builder only sets a tag. The tests still find a `NetworkIdentity` on the object, so
        // `instantiate` adds it.
        e.registerResource("FPSControllerBhop", [](engine::GameObject& root) { root.setTag("Player"); });
        client().setNickName("tester");
    }
    void frame() { e.runFrame(1.0 / 60); }
    void enterRoom(const std::string& name) {
        client().setOfflineMode(true);
        ASSERT_TRUE(client().createRoom(name, RoomOptions{}));
        frame();
        ASSERT_TRUE(client().inRoom());
        // Forgets the events of entering, so that a test sees only what it causes itself.
        rec.seen.clear();
    }
};

}  // namespace

TEST_F(Offline, CreatingARoomIsAnnouncedOnTheNextFrame) {
    client().setOfflineMode(true);
    RoomOptions options;
    options.customProperties = {{"map", "bhop_blocks"}};
    ASSERT_TRUE(client().createRoom("bhop_blocks", options));
    EXPECT_FALSE(client().inRoom());
    EXPECT_TRUE(rec.seen.empty());
    frame();
    // Going offline and creating the room were both requested before this frame, and their events
    // arrive together in request order. The initial property counts as an update, hence "props:1".
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"master", "joined:bhop_blocks", "props:1"}));
    EXPECT_EQ(client().playerCount(), 1);
    EXPECT_EQ(client().currentRoom()->customProperties.at("map"), "bhop_blocks");
    EXPECT_FALSE(client().createRoom("other", RoomOptions{}));  // already in a room
}

TEST_F(Offline, NetworkedPlayerIsOwnedLocallyAndFoundByIdentity) {
    EXPECT_EQ(client().instantiate("FPSControllerBhop", {}, engine::identityQuat()), nullptr);  // no room yet
    enterRoom("bhop_blocks");
    engine::GameObject* player = client().instantiate("FPSControllerBhop", {1, 2, 3}, engine::fromEuler(0, 90, 0));
    ASSERT_NE(player, nullptr);
    player->setName("playa_local");
    auto* id = player->getComponent<NetworkIdentity>();
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->isOwnedLocally());
    EXPECT_EQ(id->ownerNickname(), "tester");
    EXPECT_EQ(player->transform().position(), engine::vec3(1, 2, 3));
    EXPECT_EQ(client().find(id->viewId()), id);
    EXPECT_EQ(client().instantiate("NoSuchResource", {}, engine::identityQuat()), nullptr);

    // Copied because the identity dies with its object, and the lookup after the frame needs the
    // number.
    int viewId = id->viewId();
    e.destroy(*player);
    frame();
    EXPECT_EQ(client().find(viewId), nullptr);
}

TEST_F(Offline, LeavingReturnsToTheLobbyAndRemovesOwnedObjects) {
    enterRoom("bhop_blocks");
    // A reference that turns false once the object is destroyed; a plain pointer would dangle.
    engine::ObjectRef player(client().instantiate("FPSControllerBhop", {}, engine::identityQuat()));
    ASSERT_TRUE(client().leaveRoom());
    EXPECT_FALSE(client().leaveRoom());  // already leaving
    frame();
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"left", "lobby"}));
    EXPECT_EQ(client().currentRoom(), nullptr);
    // The callbacks came in the first frame; the object is checked after a second one.
    frame();
    EXPECT_FALSE(player);
    // The lobby lets the scene enter a room again (the role switch reload).
    EXPECT_TRUE(client().joinOrCreateRoom("bhop_blocks", RoomOptions{}));
}

TEST_F(Offline, PropertiesAreMergedAndTheChangedKeysAnnounced) {
    enterRoom("r");
    ASSERT_TRUE(client().setCustomProperties({{"map", "bhop_blocks"}, {"val", "12.5"}}));
    ASSERT_TRUE(client().setCustomProperties({{"val", "99.25"}}));
    frame();
    // The numbers count changed keys, not the size of the room's set. The two requests are
    // announced separately although one frame delivers both.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"props:2", "props:1"}));
    EXPECT_EQ(rec.lastProps, (Properties{{"val", "99.25"}}));
    EXPECT_EQ(client().currentRoom()->customProperties, (Properties{{"map", "bhop_blocks"}, {"val", "99.25"}}));
}

TEST_F(Offline, RemoteCallsRunLocallyForAllAndOwnerOnly) {
    enterRoom("r");
    engine::GameObject* player = client().instantiate("FPSControllerBhop", {}, engine::identityQuat());
    auto& id = *player->getComponent<NetworkIdentity>();
    std::vector<std::string> got;
    id.registerRpc("RPC_PListSync", [&](const RpcCall& c) {
        got.push_back(std::to_string(c.args.intAt(0)) + ":" + c.args.stringsAt(1).at(0));
    });
    id.registerRpc("RPC_SyncSpeed", [&](const RpcCall& c) { got.push_back("speed " + std::to_string(c.args.floatAt(0))); });

    // The local player owns the object, so a call to the owner runs here. No frame is needed
    // before `got` is checked.
    id.rpc("RPC_PListSync", RpcTarget::Owner, {2, std::vector<std::string>{"ann", "bob"}});
    id.rpc("RPC_SyncSpeed", RpcTarget::All, {7.5f});
    id.rpc("RPC_SyncSpeed", RpcTarget::Others, {1.0f});  // nobody else offline
    EXPECT_EQ(got, (std::vector<std::string>{"2:ann", "speed 7.500000"}));

    // A call with the wrong parameter types reads as defaults, never crashes.
    got.clear();
    // The handler reads index 0 as a float and finds a string, so it gets 0, which
    // `std::to_string` prints with six decimals.
    id.rpc("RPC_SyncSpeed", RpcTarget::All, {std::string("fast")});
    EXPECT_EQ(got, (std::vector<std::string>{"speed 0.000000"}));
}

TEST_F(Offline, SceneIdentityIsAddressableAndOwnedByTheRoom) {
    engine::GameObject& race = e.createObject("raceController");
    auto& id = race.addComponent<NetworkIdentity>();
    id.sceneId = 7;  // set before awake by builders; here awake already ran
    id.awake();
    EXPECT_EQ(client().find(7), &id);
    EXPECT_FALSE(id.isOwnedLocally());  // outside a room nobody speaks for it
    enterRoom("r");
    // The same identity changes from not owned to owned by entering the room: ownership follows
    // the room state and is not fixed in `awake`.
    EXPECT_TRUE(id.isOwnedLocally());
    int winners = 0;
    // The comparison adds 1 only when the first argument is "ann", so the sum checks both the
    // argument and that the call ran once.
    id.registerRpc("RaceFinish", [&](const RpcCall& c) { winners += c.args.stringAt(0) == "ann"; });
    id.rpc("RaceFinish", RpcTarget::All, {std::string("ann"), std::string("12.5 s")});
    EXPECT_EQ(winners, 1);
}

TEST_F(Offline, WithoutAServiceOnlineRequestsWaitQuietly) {
    // Connecting is accepted although nothing will answer, while joining is refused.
    EXPECT_TRUE(client().connectUsingSettings(kGameVersion));
    EXPECT_FALSE(client().joinOrCreateRoom("bhop_blocks", RoomOptions{}));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(client().inRoom());
    EXPECT_FALSE(client().isConnected());
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(Offline, AnUnsubscribedListenerHearsNothing) {
    Recorder other;
    {
        Subscription s = client().subscribe(other);
        client().setOfflineMode(true);
    }
    // The event was caused while `other` was still subscribed, but the subscription ended before
    // this frame. Delivery therefore goes to whoever is subscribed when the frame runs.
    frame();
    EXPECT_TRUE(other.seen.empty());
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"master"}));
}
