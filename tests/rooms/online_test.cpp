// Several real clients against the real room service on loopback.
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkIdentity.h"
#include "tests/rooms/RoomFixture.h"

#include <cmath>

using namespace rooms;
using testutil::Peer;

namespace {

struct Online : testutil::RoomFixture {};

RoomOptions raceOptions(const std::string& map, int max = 100) {
    RoomOptions o;
    o.maxPlayers = max;
    o.customProperties = {{"map", map}, {"val", "12.5"}};
    // Names the properties that the lobby's room list carries; the tests read both keys from
    // `RoomInfo` without having joined.
    o.propertiesListedInLobby = {"map", "val"};
    return o;
}

// The result points into `list`. The next room list update replaces that vector, so the pointer
// must not be kept across frames.
const RoomInfo* listed(const std::vector<RoomInfo>& list, const std::string& name) {
    for (const auto& r : list)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace

TEST_F(Online, PeersSeeOnlyTheRoomsOfTheirOwnVersion) {
    Peer& a = connect("alice");
    Peer& b = connect("bob");
    Peer& old = connect("olga", "v4.1");
    enter(a, "bhop_blocks", raceOptions("bhop_blocks"));

    ASSERT_TRUE(until([&] { return listed(b.heard.lastList, "bhop_blocks") != nullptr; }));
    // Refers into `lastList`, so its checks all come before `settle`, whose frames may bring a new
    // list.
    const RoomInfo& seen = *listed(b.heard.lastList, "bhop_blocks");
    EXPECT_EQ(seen.playerCount, 1);
    EXPECT_EQ(seen.maxPlayers, 100);
    EXPECT_EQ(seen.customProperties.at("map"), "bhop_blocks");
    // Gives the list time to reach the client of the other version too, so that its absence there
    // means something.
    settle();
    EXPECT_EQ(listed(old.heard.lastList, "bhop_blocks"), nullptr);

    // The same name under another version is another room.
    enter(old, "bhop_blocks");
    // One player in each room shows that the two names did not lead to the same place; a shared
    // room would hold two.
    EXPECT_EQ(old->currentRoom()->playerCount, 1);
    EXPECT_EQ(a->currentRoom()->playerCount, 1);
}

TEST_F(Online, PropertiesArriveAtOthersAndRightAfterEntering) {
    Peer& a = connect("alice");
    Peer& b = connect("bob");
    enter(a, "test_race", raceOptions("bhop_blocks:bhop_blocks"));
    // Deliberately different options: the room already exists, so these must have no effect.
    enter(b, "test_race", raceOptions("ignored:ignored"));

    // The joiner learns every property at once, and the creator's options stand.
    ASSERT_FALSE(b.heard.propertyUpdates.empty());
    EXPECT_EQ(b.heard.propertyUpdates.front().at("map"), "bhop_blocks:bhop_blocks");
    EXPECT_EQ(b.heard.propertyUpdates.front().at("val"), "12.5");
    ASSERT_FALSE(a.heard.propertyUpdates.empty());
    EXPECT_EQ(a.heard.propertyUpdates.front().at("val"), "12.5");

    ASSERT_TRUE(a->setCustomProperties({{"val", "99.25"}}));
    ASSERT_TRUE(until([&] { return b->currentRoom()->customProperties.at("val") == "99.25"; }));
    // The update carries just the changed key, while the room's own set, checked next, still holds
    // the rest.
    EXPECT_EQ(b.heard.propertyUpdates.back(), (Properties{{"val", "99.25"}}));
    EXPECT_EQ(b->currentRoom()->customProperties.at("map"), "bhop_blocks:bhop_blocks");  // others kept
    // The sender is waited for as well, since its own copy need not change at the moment of the
    // request.
    ASSERT_TRUE(until([&] { return a->currentRoom()->customProperties.at("val") == "99.25"; }));

    // The lobby's copy follows listed properties.
    Peer& c = connect("carol");
    // The first list may come without the room, so the pointer is tested before use. The count of
    // 2 is alice and bob; carol stays in the lobby.
    ASSERT_TRUE(until([&] {
        const RoomInfo* r = listed(c.heard.lastList, "test_race");
        return r && r->customProperties.at("val") == "99.25" && r->playerCount == 2;
    }));
}

TEST_F(Online, PlayersAndServerTimeAreShared) {
    Peer& a = connect("alice");
    Peer& b = connect("bob");
    enter(a, "bhop_cave");
    enter(b, "bhop_cave");
    // Bob knows both players on entering, but alice learns of him by a message and has to wait.
    // The lists run in order of joining, so she is at index 0 and he is at index 1.
    ASSERT_TRUE(until([&] { return a->players().size() == 2; }));
    EXPECT_EQ(a->players()[1].nickname, "bob");
    EXPECT_EQ(b->players()[0].nickname, "alice");
    EXPECT_NE(std::find(a.heard.events.begin(), a.heard.events.end(), "entered:bob"), a.heard.events.end());

    settle(10);
    // Both read the server's clock; on loopback they agree within a few
    // frames even on a loaded machine.
    EXPECT_LT(std::abs(a->serverTime() - b->serverTime()), 0.2);

    ASSERT_TRUE(b->leaveRoom());
    // Bob's return to the lobby and alice's notice of it arrive separately, so both are awaited.
    ASSERT_TRUE(until([&] { return b->inLobby() && a->players().size() == 1; }));
    EXPECT_NE(std::find(a.heard.events.begin(), a.heard.events.end(), "leftroom:bob"), a.heard.events.end());
    EXPECT_EQ(b.heard.events.back(), "lobby");
}

TEST_F(Online, ObjectsAreKnownToLateJoinersAndGoWithTheirOwner) {
    Peer& a = connect("alice");
    Peer& b = connect("bob");
    enter(a, "bhop_cave");
    const int first = a->createObject("FPSControllerBhop", {1, 2, 3}, engine::identityQuat());
    ASSERT_GT(first, 0);
    // Lets the object reach the server before bob enters, so that he learns of it as a late joiner
    // and not from a live message.
    settle(5);
    enter(b, "bhop_cave");
    // Checked without waiting: the objects already in the room must be known once `enter` has
    // returned.
    ASSERT_EQ(b->objects().count(first), 1u);
    EXPECT_EQ(b->objects().at(first).owner, a->localPlayer().actorNumber);
    EXPECT_EQ(b->objects().at(first).position[2], 3.0f);

    // The other path: an object created while bob is already inside has to be announced to him.
    const int second = a->createObject("FPSControllerBhop", {0, 0, 0}, engine::identityQuat());
    ASSERT_TRUE(until([&] { return b->objects().count(second) == 1; }));

    // Position sync reaches the other peer.
    a->sendTransform(first, {7, 8, 9}, engine::identityQuat());
    // 7 is exact as a float, so plain equality can serve as the sign that the move arrived.
    ASSERT_TRUE(until([&] { return b->objects().at(first).position[0] == 7.0f; }));

    ASSERT_TRUE(a->leaveRoom());
    // Alice left without destroying anything, so both of her objects have to vanish for bob
    // through her departure alone.
    ASSERT_TRUE(until([&] { return b->objects().empty(); }));
}

TEST_F(Online, RemoteCallsReachAllOthersOrTheOwnerWithEveryParameterType) {
    Peer& a = connect("alice");
    Peer& b = connect("bob");
    Peer& c = connect("carol");
    for (Peer* p : {&a, &b, &c}) enter(*p, "bhop_cave");
    const int aliceObject = a->createObject("FPSControllerBhop", {}, engine::identityQuat());
    // Both receivers must know the object before calls addressed to it are sent.
    ASSERT_TRUE(until([&] { return c->objects().count(aliceObject) == 1 && b->objects().count(aliceObject) == 1; }));

    // One argument of each kind. The empty string in the middle of the list checks that list
    // entries keep their places on the wire.
    const RpcArgs args{42, 2.5f, std::string("bob"), std::vector<std::string>{"x", "", "zz"}};
    struct Case {
        const char* name;
        Peer* sender;
        RpcTarget target;
        // `calls` is not cleared between cases, so each case uses a call name of its own;
        // otherwise a call from an earlier case could satisfy a later one.
        std::vector<Peer*> reached, missed;
    };
    // "All" and "Others" both reach every other peer over the wire: the
    // sender runs "All" itself at once (see the offline tests).
    const std::vector<Case> cases = {
        {"RPC_All", &a, RpcTarget::All, {&b, &c}, {&a}},
        {"RPC_Others", &a, RpcTarget::Others, {&b, &c}, {&a}},
        {"RPC_Owner", &b, RpcTarget::Owner, {&a}, {&b, &c}},
    };
    for (const Case& k : cases) {
        (*k.sender)->sendCall(aliceObject, k.name, k.target, args);
        ASSERT_TRUE(until([&] {
            return std::all_of(k.reached.begin(), k.reached.end(), [&](Peer* p) { return p->heardCall(k.name); });
        })) << k.name;
        // The intended receivers have the call by now; these frames give a misdirected copy time
        // to arrive before its absence is checked.
        settle(10);
        for (Peer* p : k.missed) EXPECT_FALSE(p->heardCall(k.name)) << k.name;
        for (Peer* p : k.reached) {
            // The wait above has proved that the call is in the list, so the search cannot run off
            // the end.
            const RpcCall& got = std::find_if(p->calls.begin(), p->calls.end(),
                                              [&](const auto& e) { return e.second.name == k.name; })->second;
            // In the owner case bob calls on alice's object, so this also tells the sender apart
            // from the owner.
            EXPECT_EQ(got.senderActor, (*k.sender)->localPlayer().actorNumber) << k.name;
            EXPECT_EQ(got.args.intAt(0), 42);
            // Checks that the value is still a float after the trip; `floatAt` alone would not
            // show that the type was kept.
            EXPECT_TRUE(got.args.is<float>(1));
            EXPECT_FLOAT_EQ(got.args.floatAt(1), 2.5f);
            EXPECT_EQ(got.args.stringAt(2), "bob");
            EXPECT_EQ(got.args.stringsAt(3), (std::vector<std::string>{"x", "", "zz"}));
        }
    }
}

TEST_F(Online, LostConnectionReconnectsToTheLobby) {
    Peer& a = connect("alice");
    enter(a, "bhop_cave");
    // Remembered before stopping, because the client goes on trying this port. Restarting with
    // port 0 would take a free one the client does not know.
    const int port = server_.port();
    server_.stop();
    ASSERT_TRUE(until([&] { return !a.heard.disconnected.empty(); }));
    EXPECT_FALSE(a->inRoom());

    server::RoomServerOptions options;
    options.port = port;
    std::string error;
    ASSERT_TRUE(server_.start(options, error)) << error;
    // No frame runs between the restart and this line, so the list starts empty before the
    // reconnect is awaited.
    a.heard.events.clear();
    ASSERT_TRUE(until([&] { return a->inLobby(); }, 30.0));
    // The client comes back as far as the lobby; there is no "joined", so it does not enter its
    // old room again by itself.
    EXPECT_EQ(a.heard.events, (std::vector<std::string>{"master", "lobby"}));
}

TEST_F(Online, AFailedFirstConnectIsReported) {
    struct Failed : RoomCallbacks {
        std::string reason;
        void onConnectionFailed(const std::string& r) override { reason = r; }
    } failed;
    // A port with nobody behind it.
    server::RoomServer probe;
    // Starting on port 0 picks a free port and stopping gives it up again, which yields a number
    // that was just valid but has no listener.
    server::RoomServerOptions options;
    options.port = 0;
    std::string error;
    ASSERT_TRUE(probe.start(options, error));
    const int port = probe.port();
    probe.stop();
    OnlineRoomClient client(OnlineSettings{.host = "127.0.0.1", .port = port, .spawnRemoteObjects = false});
    // Declared after both `failed` and `client`, so the subscription ends before either of them is
    // destroyed.
    Subscription sub = client.subscribe(failed);
    client.connectUsingSettings(kGameVersion);
    ASSERT_TRUE(until([&] { return !failed.reason.empty(); }, 30.0));
    EXPECT_EQ(client.state(), ClientState::Disconnected);
}

// The process-wide client builds other peers' objects in the scene, keeps
// them where their owner says, runs their calls, and sends its own
// object's moves at the rate the game set.
TEST_F(Online, TheGameClientMirrorsOtherPeersObjectsInTheScene) {
    int calls = 0;
    // Unlike the offline builder this one adds the identity itself, because the call has to be
    // registered on it while the object is being built. It runs for the remote copy as well as for
    // our own object.
    engine_.registerResource("FPSControllerBhop", [&calls](engine::GameObject& root) {
        auto& identity = root.addComponent<NetworkIdentity>();
        identity.registerRpc("RPC_SyncRank", [&calls](const RpcCall& c) { calls += c.args.intAt(0); });
    });
    // `spawnRemoteObjects` is left at its default here; the fixture's peers turn it off and keep
    // just a table.
    auto own = std::make_unique<OnlineRoomClient>(OnlineSettings{.host = "127.0.0.1", .port = server_.port()});
    // `setClient` takes ownership, so this plain pointer is valid until the client is replaced at
    // the end of the test.
    OnlineRoomClient* game = own.get();
    setClient(std::move(own));
    game->setNickName("gamer");
    game->setSendRate(30);
    game->connectUsingSettings(kGameVersion);
    ASSERT_TRUE(until([&] { return game->inLobby(); }));
    ASSERT_TRUE(game->joinOrCreateRoom("bhop_cave", {}));
    ASSERT_TRUE(until([&] { return game->inRoom(); }));

    Peer& other = connect("other");
    enter(other, "bhop_cave");
    const int theirs = other->createObject("FPSControllerBhop", {4, 5, 6}, engine::identityQuat());
    ASSERT_TRUE(until([&] { return game->find(theirs) != nullptr; }));
    // Valid only while the other peer is in the room. After it leaves, the test goes by the id
    // alone.
    NetworkIdentity& copy = *game->find(theirs);
    EXPECT_FALSE(copy.isOwnedLocally());
    EXPECT_EQ(copy.ownerNickname(), "other");
    EXPECT_EQ(copy.gameObject().transform().position().z, 6.0f);

    other->sendTransform(theirs, {1, 1, 1}, engine::identityQuat());
    ASSERT_TRUE(until([&] { return copy.gameObject().transform().position().x == 1.0f; }));
    other->sendCall(theirs, "RPC_SyncRank", RpcTarget::Others, {7});
    // The handler adds its argument, so 7 is reached by one delivery of the call.
    ASSERT_TRUE(until([&] { return calls == 7; }));

    // Our own object travels the other way, moved by the scene.
    engine::GameObject* mine = game->instantiate("FPSControllerBhop", {0, 0, 0}, engine::identityQuat());
    ASSERT_NE(mine, nullptr);
    const int ours = mine->getComponent<NetworkIdentity>()->viewId();
    ASSERT_TRUE(until([&] { return other->objects().count(ours) == 1; }));
    // Nothing is sent explicitly: the client has to notice the moved transform during the frames
    // and pass it on.
    mine->transform().setPosition({9, 0, 0});
    ASSERT_TRUE(until([&] { return other->objects().at(ours).position[0] == 9.0f; }));

    ASSERT_TRUE(other->leaveRoom());
    ASSERT_TRUE(until([&] { return game->find(theirs) == nullptr; }));
    // Destroys the client while the engine and the server still exist, since the fixture takes
    // those down after the test body.
    setClient(nullptr);
}
