// Room servers sharing one lobby through a directory in a real PostgreSQL:
// real servers on loopback (in this process, and one real program that is
// killed), real online clients, each connected to its own server.
#include "platform/engine/Engine.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "platform/services/Services.h"
#include "server/rooms/RoomServer.h"
#include "tests/common/PostgresCluster.h"
#include "tests/common/ServerProcess.h"
#include "tests/common/TempDir.h"
#include "tests/rooms/RoomFixture.h"

#include <gtest/gtest.h>

using namespace rooms;
using testutil::Peer;

// When its server goes away under an open connection, libpq (through
// libpqxx 6.4) keeps one result per connection that nothing frees: the
// library's, not this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpq.so\n"; }

namespace {

RoomOptions raceOptions(const std::string& map, const std::string& password = {}) {
    RoomOptions o;
    o.maxPlayers = 8;
    o.customProperties = {{"map", map}, {"val", "12.5"}};
    o.propertiesListedInLobby = {"map", "val"};
    o.password = password;
    return o;
}

const RoomInfo* listed(const std::vector<RoomInfo>& list, const std::string& name) {
    for (const auto& r : list)
        if (r.name == name) return &r;
    return nullptr;
}

class OneLobby : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster_.available()) GTEST_SKIP() << "PostgreSQL skipped: " << cluster_.reason();
        services::mainThread().clear();
        url_ = cluster_.url();
    }

    server::RoomServer& startServer() {
        auto s = std::make_unique<server::RoomServer>();
        server::RoomServerOptions o;
        o.port = 0;
        o.directoryUrl = url_;
        o.directoryHeartbeatSeconds = 0.2;
        o.directoryStaleSeconds = 2.0;
        std::string error;
        EXPECT_TRUE(s->start(o, error)) << error;
        servers_.push_back(std::move(s));
        return *servers_.back();
    }

    Peer& connect(const std::string& nickname, int port) {
        auto p = std::make_unique<Peer>();
        p->client = std::make_unique<OnlineRoomClient>(
            OnlineSettings{.host = "127.0.0.1", .port = port, .spawnRemoteObjects = false});
        p->sub = p->client->subscribe(p->heard);
        Peer* raw = p.get();
        p->client->onCall = [raw](int viewId, const RpcCall& c) { raw->calls.emplace_back(viewId, c); };
        p->client->setNickName(nickname);
        p->client->connectUsingSettings(kGameVersion);
        peers_.push_back(std::move(p));
        EXPECT_TRUE(until([raw] { return raw->client->inLobby(); })) << nickname << " never reached the lobby";
        return *raw;
    }

    bool until(const std::function<bool()>& done, double seconds = 20.0) {
        return testutil::runFramesUntil(engine_, done, seconds);
    }
    bool sees(Peer& p, const std::string& room, int players) {
        const RoomInfo* r = listed(p->roomList(), room);
        return r && r->playerCount == players;
    }

    testutil::PostgresCluster cluster_{testutil::PostgresCluster::Own{}};
    std::string url_;
    engine::Engine engine_;
    std::vector<std::unique_ptr<server::RoomServer>> servers_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace

TEST_F(OneLobby, ThreeServersShowOneLobbyAndARaceOnOneIsJoinedFromTheOthers) {
    server::RoomServer& a = startServer();
    server::RoomServer& b = startServer();
    server::RoomServer& c = startServer();
    Peer& ann = connect("ann", a.port());
    Peer& ben = connect("ben", b.port());
    Peer& cat = connect("cat", c.port());

    ASSERT_TRUE(ann->joinOrCreateRoom("test_cup", raceOptions("bhop_blocks:classic", "s3cret")));
    ASSERT_TRUE(until([&] { return ann->inRoom(); }));
    // Every lobby lists it with its count, the lock and the listed properties.
    ASSERT_TRUE(until([&] { return sees(ben, "test_cup", 1) && sees(cat, "test_cup", 1); }));
    const RoomInfo& seen = *listed(ben->roomList(), "test_cup");
    EXPECT_TRUE(seen.hasPassword);
    EXPECT_EQ(seen.customProperties.at("map"), "bhop_blocks:classic");

    // The join screen's password check works from another server too.
    ben->checkPassword("test_cup", "wrong");
    ben->checkPassword("test_cup", "s3cret");
    struct Checks : RoomCallbacks {
        std::vector<bool> answers;
        void onPasswordChecked(const std::string&, bool ok, const std::string&) override { answers.push_back(ok); }
    } checks;
    auto sub = ben->subscribe(checks);
    ASSERT_TRUE(until([&] { return checks.answers.size() == 2; }));
    EXPECT_EQ(checks.answers, (std::vector<bool>{false, true}));

    // A wrong password is refused by the room's own server after the redirect.
    ASSERT_TRUE(ben->joinRoom("test_cup", "guess"));
    ASSERT_TRUE(until([&] { return !ben.heard.joinFailed.empty(); }));
    EXPECT_NE(ben.heard.joinFailed.find("wrong password"), std::string::npos) << ben.heard.joinFailed;
    EXPECT_FALSE(ben->inRoom());

    ASSERT_TRUE(ben->joinRoom("test_cup", "s3cret"));
    ASSERT_TRUE(until([&] { return ben->inRoom(); }));
    RoomOptions joinerOptions = raceOptions("ignored:ignored", "s3cret");
    ASSERT_TRUE(cat->joinOrCreateRoom("test_cup", joinerOptions));
    ASSERT_TRUE(until([&] { return cat->inRoom() && ann->currentRoom()->playerCount == 3; }));
    EXPECT_EQ(cat->currentRoom()->customProperties.at("map"), "bhop_blocks:classic");  // one room, the creator's
    // Ben was sent over once and stayed there after his wrong try; Cat once.
    EXPECT_EQ(b.stats().redirected.load(), 1u);
    EXPECT_EQ(c.stats().redirected.load(), 1u);

    // A name is one room across servers.
    Peer& dan = connect("dan", c.port());
    ASSERT_TRUE(until([&] { return sees(dan, "test_cup", 3); }));
    ASSERT_TRUE(dan->createRoom("test_cup", raceOptions("bhop_blocks:classic")));
    ASSERT_TRUE(until([&] { return !dan.heard.createFailed.empty(); }));
    EXPECT_NE(dan.heard.createFailed.find("exists"), std::string::npos) << dan.heard.createFailed;

    // The race runs in one room: a racer's finish reaches everyone in it.
    const int body = ben->createObject("FPSControllerBhop", {0, 0, 0}, {1, 0, 0, 0});
    ASSERT_GT(body, 0);
    ASSERT_TRUE(until([&] { return ann->objects().count(body) && cat->objects().count(body); }));
    ben->sendCall(1, "RaceFinish", RpcTarget::All, {ben->localPlayer().nickname, std::string("12.34 s")});
    ASSERT_TRUE(until([&] { return ann.heardCall("RaceFinish") && cat.heardCall("RaceFinish"); }));
    EXPECT_EQ(ann.calls.back().second.args.stringAt(0), "ben");
}

TEST_F(OneLobby, AKilledServersRoomsLeaveTheOtherLobbiesWithinSeconds) {
    testutil::TempDir data;
    testutil::ServerProcess doomed(AIRSTRAFE_SERVER_PROGRAM,
                                   {"--data", data.path().string(), "--http", "127.0.0.1:0", "--rooms", "127.0.0.1:0",
                                    "--rooms-directory", url_});
    ASSERT_GT(doomed.roomsPort(), 0);
    server::RoomServer& b = startServer();
    Peer& ann = connect("ann", doomed.roomsPort());
    Peer& ben = connect("ben", b.port());
    ASSERT_TRUE(ann->joinOrCreateRoom("test_doomed", raceOptions("bhop_blocks:classic")));
    ASSERT_TRUE(until([&] { return sees(ben, "test_doomed", 1); }));

    doomed.stop(SIGKILL);  // no goodbye to the directory
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] { return listed(ben->roomList(), "test_doomed") == nullptr; }, 10.0));
    // The program's own heartbeat (1 s) and silence limit (4 s) bound it.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count(), 7.0);
    // Its name is free again.
    ASSERT_TRUE(ben->createRoom("test_doomed", raceOptions("bhop_blocks:classic")));
    ASSERT_TRUE(until([&] { return ben->inRoom(); }));
}

TEST_F(OneLobby, WithTheDirectoryDownEachServerServesItsOwnRoomsAndAfterwardsTheyMeetAgain) {
    server::RoomServer& a = startServer();
    server::RoomServer& b = startServer();
    Peer& ann = connect("ann", a.port());
    Peer& ben = connect("ben", b.port());
    Peer& amy = connect("amy", a.port());
    ASSERT_TRUE(ann->joinOrCreateRoom("test_here", raceOptions("bhop_blocks:classic")));
    ASSERT_TRUE(until([&] { return sees(ben, "test_here", 1) && sees(amy, "test_here", 1); }));

    ASSERT_TRUE(cluster_.stop());
    ASSERT_TRUE(until([&] { return listed(ben->roomList(), "test_here") == nullptr; }, 10.0));
    EXPECT_FALSE(b.stats().directoryUp.load());
    // Each server goes on with its own: joins there, rooms made there.
    EXPECT_TRUE(sees(amy, "test_here", 1));
    ASSERT_TRUE(amy->joinRoom("test_here"));
    ASSERT_TRUE(until([&] { return amy->inRoom() && ann->currentRoom()->playerCount == 2; }));
    ASSERT_TRUE(ben->joinOrCreateRoom("test_there", raceOptions("bhop_eazy:classic")));
    ASSERT_TRUE(until([&] { return ben->inRoom(); }));

    ASSERT_TRUE(cluster_.restart());
    Peer& cal = connect("cal", b.port());
    Peer& dee = connect("dee", a.port());
    ASSERT_TRUE(until([&] { return sees(cal, "test_here", 2) && sees(dee, "test_there", 1); }, 15.0));
    EXPECT_TRUE(a.stats().directoryUp.load());
}

TEST_F(OneLobby, TwoServersAskedForOneNewNameAtOnceMakeOneRoom) {
    server::RoomServer& a = startServer();
    server::RoomServer& b = startServer();
    ASSERT_TRUE(until([&] { return a.stats().directoryUp.load() && b.stats().directoryUp.load(); }));
    // Several rounds, so that the two requests meet inside one heartbeat.
    for (const std::string name : {"test_same1", "test_same2", "test_same3"}) {
        Peer& ann = connect("ann", a.port());
        Peer& ben = connect("ben", b.port());
        ASSERT_TRUE(ann->joinOrCreateRoom(name, raceOptions("bhop_blocks:classic")));
        ASSERT_TRUE(ben->joinOrCreateRoom(name, raceOptions("bhop_blocks:classic")));
        ASSERT_TRUE(until([&] { return ann->inRoom() && ben->inRoom(); })) << name;
        ASSERT_TRUE(until([&] { return ann->currentRoom()->playerCount == 2 && ben->currentRoom()->playerCount == 2; }))
            << name << ": two rooms of one name";
    }
}
