// Rule breakers against the real room service: each is refused and the
// other clients keep being served.
#include "tests/rooms/RoomFixture.h"

#include "platform/rooms/Protocol.h"

using namespace rooms;
using testutil::Peer;

namespace {

struct Security : testutil::RoomFixture {
    // Alice and Bob play in a room; Alice owns an object.
    Peer* alice = nullptr;
    Peer* bob = nullptr;
    int aliceObject = 0;

    void SetUp() override {
        alice = &connect("alice");
        bob = &connect("bob");
        enter(*alice, "bhop_cave");
        enter(*bob, "bhop_cave");
        aliceObject = (*alice)->createObject("FPSControllerBhop", {}, engine::identityQuat());
        ASSERT_TRUE(until([&] { return (*bob)->objects().count(aliceObject) == 1; }));
    }

    // Alice's calls still reach Bob.
    void othersStillServed(const std::string& name) {
        (*alice)->sendCall(aliceObject, name, RpcTarget::Others, {1});
        EXPECT_TRUE(until([&] { return bob->heardCall(name); })) << "the service stopped serving the others";
    }

    std::uint64_t refused() const { return server_.stats().refused.load(); }
};

std::vector<std::uint8_t> message(protocol::Msg type, const std::function<void(protocol::Writer&)>& fill, std::size_t fields) {
    protocol::Writer w(type, fields);
    fill(w);
    return w.bytes();
}

}  // namespace

TEST_F(Security, ACallAsTheOwnerOfAnothersObjectIsRefused) {
    std::string reason;
    (*bob)->onRefused = [&](const std::string&, const std::string& r) { reason = r; };
    (*bob)->sendCall(aliceObject, "RPC_SyncSkins", RpcTarget::Others, {3, 4});
    ASSERT_TRUE(until([&] { return !reason.empty(); }));
    EXPECT_NE(reason.find("owner"), std::string::npos);
    settle();
    EXPECT_FALSE(alice->heardCall("RPC_SyncSkins"));
    // Moving another's object is refused too.
    (*bob)->sendTransform(aliceObject, {50, 50, 50}, engine::identityQuat());
    settle();
    EXPECT_EQ((*alice)->objects().at(aliceObject).position[0], 0.0f);
    othersStillServed("RPC_Still");
}

TEST_F(Security, APropertyWriteFromOutsideTheRoomIsRefused) {
    Peer& mallory = connect("mallory");
    const auto before = refused();
    mallory->sendRaw(message(protocol::Msg::SetProperties, [](auto& w) { w.properties({{"val", "0"}}); }, 1));
    ASSERT_TRUE(until([&] { return refused() > before; }));
    settle();
    EXPECT_TRUE(bob->heard.propertyUpdates.size() == 1);  // only the one on entering
    EXPECT_FALSE(mallory->setCustomProperties({{"val", "0"}}));  // the client does not even try
    othersStillServed("RPC_Still");
}

TEST_F(Security, AFullRoomAndAWrongPasswordAreRefused) {
    RoomOptions small;
    small.maxPlayers = 1;
    EXPECT_FALSE((*alice)->joinOrCreateRoom("x", {}));  // already in a room: the client does not ask
    Peer& carol = connect("carol");
    enter(carol, "tiny", small);
    Peer& dave = connect("dave");
    ASSERT_TRUE(dave->joinRoom("tiny"));
    ASSERT_TRUE(until([&] { return !dave.heard.joinFailed.empty(); }));
    EXPECT_NE(dave.heard.joinFailed.find("full"), std::string::npos);
    EXPECT_TRUE(dave->inLobby());

    RoomOptions locked;
    locked.password = "s3cret:private";
    Peer& erin = connect("erin");
    enter(erin, "test_locked", locked);
    ASSERT_TRUE(dave->joinRoom("test_locked", "guess"));
    ASSERT_TRUE(until([&] { return dave.heard.joinFailed.find("password") != std::string::npos; }));
    EXPECT_FALSE(dave->inRoom());
    // joinOrCreate with a wrong password does not create a second room either.
    RoomOptions wrong;
    wrong.password = "other";
    dave.heard.joinFailed.clear();
    ASSERT_TRUE(dave->joinOrCreateRoom("test_locked", wrong));
    ASSERT_TRUE(until([&] { return !dave.heard.joinFailed.empty(); }));
    ASSERT_TRUE(dave->joinRoom("test_locked", "s3cret:private"));
    ASSERT_TRUE(until([&] { return dave->inRoom(); }));
    EXPECT_EQ(dave->currentRoom()->playerCount, 2);
    othersStillServed("RPC_Still");
}

TEST_F(Security, OversizeAndMalformedPacketsAreRefused) {
    Peer& mallory = connect("mallory");
    std::vector<std::vector<std::uint8_t>> bad = {
        std::vector<std::uint8_t>(protocol::kMaxClientMessageBytes + 1, 0x90),  // oversize
        std::vector<std::uint8_t>(200 * 1024, 0x00),                            // beyond the transport limit
        {0xde, 0xad, 0xbe, 0xef},                                               // not MessagePack
        {0x92, 0x01, 0x7f},                                                     // unknown message type
        message(protocol::Msg::Rpc, [](auto& w) { w.s("not a number"); }, 1),   // wrong field types
        {0x93, 0x02, 0x01, 0xa1},                                               // wrong protocol version, truncated
    };
    for (const auto& bytes : bad) mallory->sendRaw(bytes);
    const auto before = refused();
    ASSERT_TRUE(until([&] { return refused() >= before + 4; }));
    othersStillServed("RPC_Still");
}

TEST_F(Security, AFloodIsCutOffAndTheFlooderDisconnected) {
    Peer& mallory = connect("mallory");
    enter(mallory, "bhop_cave");
    const auto ping = message(protocol::Msg::TimeRequest, [](auto& w) { w.d(0.0); }, 1);
    // A sustained flood, far above the limit, until the server has had enough.
    ASSERT_TRUE(until([&] {
        for (int i = 0; i < 1000 && mallory.heard.disconnected.empty(); ++i) mallory->sendRaw(ping);
        return !mallory.heard.disconnected.empty();
    }));
    EXPECT_NE(mallory.heard.disconnected.find("rules"), std::string::npos);
    EXPECT_GE(server_.stats().kicked.load(), 1u);
    // The flooder's seat is free again and everybody else plays on.
    ASSERT_TRUE(until([&] { return (*alice)->players().size() == 2; }));
    othersStillServed("RPC_AfterFlood");
}
