// A room service that trusts no member, against the real server: the join
// message fits whatever the members make, race results and room
// properties come only from the peer they concern, a slash needs reach
// and comes a few times a second, nicknames are unique in a room,
// password guesses wait longer and longer, lobbies hear small changes a
// few times a second, and a host's samples reach a full room of viewers
// without tripping the flood limit, which still stops a real flood.
#include "platform/rooms/Protocol.h"
#include "tests/rooms/RoomFixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace rooms;
using testutil::Peer;

namespace {

constexpr int kRaceController = 1;  // a scene object: no owner

struct Trust : testutil::RoomFixture {
    // This one thread plays a hundred devices: on a busy machine their
    // acknowledgements lag, and the throttle would then thin the samples
    // that the full-room test counts.
    void customise(server::RoomServerOptions& o) override { o.thinUnreliableOnSlowLinks = false; }
    static int heard(const Peer& p, const std::string& name) {
        int n = 0;
        for (const auto& [id, c] : p.calls) n += c.name == name;
        return n;
    }
    // Waits until the peer has seen each of the objects.
    bool sees(Peer& p, const std::vector<int>& ids) {
        return until([&] {
            for (int id : ids)
                if (!p->objects().count(id)) return false;
            return true;
        });
    }
};

RoomOptions raceOptions() {
    RoomOptions o;
    o.maxPlayers = 100;
    o.customProperties = {{"map", "bhop_blocks:bhop_blocks"}, {"val", "10"}};
    o.propertiesListedInLobby = {"map", "val"};
    return o;
}

}  // namespace

// 60 members with the most objects and the longest names each: a newcomer
// still enters, with every object (the rest follows the Joined message).
TEST_F(Trust, AJoinedMessageFitsWhateverTheMembersMake) {
    const std::string longName(protocol::kMaxNameBytes, 'x');
    for (int i = 0; i < 60; ++i) {
        Peer& p = connect("p" + std::to_string(i));
        enter(p, "bhop_cave");
        for (int k = 0; k < 16; ++k) p->createObject(longName, {}, engine::identityQuat());
    }
    settle(20);
    Peer& late = connect("late");
    ASSERT_TRUE(late->joinOrCreateRoom("bhop_cave", {}));
    ASSERT_TRUE(until([&] { return late->inRoom(); })) << "the room cannot be entered";
    // Each member kept its first 8 objects; the others were refused.
    EXPECT_TRUE(until([&] { return late->objects().size() == 60 * 8; })) << late->objects().size();
    EXPECT_EQ(late->players().size(), 61u);
}

TEST_F(Trust, RaceResultsAndRoomPropertiesComeOnlyFromThePeerTheyConcern) {
    Peer& alice = connect("alice");  // creates the room: its master
    Peer& bob = connect("bob");
    Peer& carol = connect("carol");  // a viewer: no player body
    for (Peer* p : {&alice, &bob, &carol}) enter(*p, "test_r", raceOptions());
    const int aliceBody = alice->createObject("FPSControllerBhop", {}, engine::identityQuat());
    const int bobBody = bob->createObject("FPSControllerBhop", {}, engine::identityQuat());
    carol->createObject("FPSControllerSpectator", {}, engine::identityQuat());
    ASSERT_TRUE(sees(carol, {aliceBody, bobBody}));
    std::vector<std::string> refused;
    for (Peer* p : {&alice, &bob, &carol})
        (*p)->onRefused = [&refused](const std::string&, const std::string& r) { refused.push_back(r); };

    auto val = [&](Peer& p) { return p->currentRoom()->customProperties.at("val"); };
    struct Case {
        const char* what;
        Peer* from;
        std::function<void()> act;
        bool accepted;
    };
    const Case cases[] = {
        {"a viewer's finish", &carol, [&] { carol->sendCall(kRaceController, "RaceFinish", RpcTarget::All, {std::string("carol"), std::string("1 s")}); }, false},
        {"a finish naming another", &bob, [&] { bob->sendCall(kRaceController, "RaceFinish", RpcTarget::All, {std::string("nobody_raced"), std::string("1 s")}); }, false},
        // A racer's word that it had not finished: its own, like a finish, and no right to the countdown.
        {"a viewer's report", &carol, [&] { carol->sendCall(kRaceController, "RaceReport", RpcTarget::All, {std::string("carol")}); }, false},
        {"a report naming another", &bob, [&] { bob->sendCall(kRaceController, "RaceReport", RpcTarget::All, {std::string("alice")}); }, false},
        {"a racer's own report", &bob, [&] { bob->sendCall(kRaceController, "RaceReport", RpcTarget::All, {std::string("bob")}); }, true},
        {"a member's countdown before its finish", &bob, [&] { bob->setCustomProperties({{"val", "20"}}); }, false},
        {"a viewer's map", &carol, [&] { carol->setCustomProperties({{"map", "bhop_cave:bhop_cave"}}); }, false},
        {"a racer's own finish", &bob, [&] { bob->sendCall(kRaceController, "RaceFinish", RpcTarget::All, {std::string("bob"), std::string("9.5 s")}); }, true},
        {"the finisher's countdown", &bob, [&] { bob->setCustomProperties({{"val", "30"}, {"map", "bhop_blocks:bhop_blocks"}}); }, true},
        {"the finisher's other property", &bob, [&] { bob->setCustomProperties({{"title", "mine"}}); }, false},
        {"the master's countdown", &alice, [&] { alice->setCustomProperties({{"val", "40"}}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t refusedBefore = refused.size();
        const auto raceWords = [&] {
            return heard(alice, "RaceFinish") + heard(carol, "RaceFinish") + heard(alice, "RaceReport") +
                   heard(carol, "RaceReport");
        };
        const int finishes = raceWords();
        const std::string valBefore = val(carol);
        const auto titleBefore = carol->currentRoom()->customProperties.count("title");
        c.act();
        if (c.accepted) {
            EXPECT_TRUE(until([&] {
                return raceWords() > finishes || val(carol) != valBefore;
            }));
            EXPECT_EQ(refused.size(), refusedBefore);
        } else {
            EXPECT_TRUE(until([&] { return refused.size() > refusedBefore; }));
            settle(5);
            EXPECT_EQ(raceWords(), finishes);
            EXPECT_EQ(val(carol), valBefore);
            EXPECT_EQ(carol->currentRoom()->customProperties.count("title"), titleBefore);
        }
    }
    EXPECT_EQ(val(bob), "40");
    // The creator gone, the member present longest is the master.
    alice->leaveRoom();
    ASSERT_TRUE(until([&] { return bob->players().size() == 2; }));
    const std::size_t before = refused.size();
    bob->setCustomProperties({{"title", "ours"}});
    ASSERT_TRUE(until([&] { return carol->currentRoom()->customProperties.count("title") == 1; }));
    EXPECT_EQ(refused.size(), before);
}

TEST_F(Trust, ASlashNeedsReachAndComesOnlyAFewTimesASecond) {
    Peer& victim = connect("victim");
    Peer& slasher = connect("slasher");
    enter(victim, "bhop_cave");
    enter(slasher, "bhop_cave");
    const int target = victim->createObject("FPSControllerBhop", {0, 0, 0}, engine::identityQuat());
    const int body = slasher->createObject("FPSControllerBhop", {40, 0, 0}, engine::identityQuat());
    ASSERT_TRUE(sees(slasher, {target}));
    ASSERT_TRUE(sees(victim, {body}));
    std::vector<std::string> refused;
    slasher->onRefused = [&refused](const std::string&, const std::string& r) { refused.push_back(r); };

    slasher->sendCall(target, "RPC_TakeItBoy", RpcTarget::Owner, {});
    ASSERT_TRUE(until([&] { return !refused.empty(); }));
    EXPECT_NE(refused.back().find("out of reach"), std::string::npos) << refused.back();
    EXPECT_EQ(heard(victim, "RPC_TakeItBoy"), 0);

    // Right behind it: a burst of 40 in a moment gets the allowance through.
    slasher->sendTransform(body, {1.2f, 0, 0}, engine::identityQuat());
    settle(5);
    for (int i = 0; i < 40; ++i) slasher->sendCall(target, "RPC_TakeItBoy", RpcTarget::Owner, {});
    ASSERT_TRUE(until([&] { return heard(victim, "RPC_TakeItBoy") >= 3; }));
    settle(10);
    EXPECT_LE(heard(victim, "RPC_TakeItBoy"), 4);
    EXPECT_FALSE(slasher->state() == ClientState::Disconnected) << "an eager player is refused, not thrown out";
    // A second later the next slash lands again.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const int landed = heard(victim, "RPC_TakeItBoy");
    slasher->sendCall(target, "RPC_TakeItBoy", RpcTarget::Owner, {});
    EXPECT_TRUE(until([&] { return heard(victim, "RPC_TakeItBoy") == landed + 1; }));
}

TEST_F(Trust, NicknamesAreUniqueInARoom) {
    Peer& first = connect("alice");
    Peer& second = connect("alice");
    Peer& bob = connect("bob");
    for (Peer* p : {&first, &second, &bob}) enter(*p, "bhop_cave");
    EXPECT_EQ(first->nickName(), "alice");
    EXPECT_EQ(second->nickName(), "alice 2") << "the room's name for it, told on entering";
    bob->setNickName("alice");
    ASSERT_TRUE(until([&] { return bob->nickName() == "alice 3"; })) << bob->nickName();
    ASSERT_TRUE(until([&] {
        std::set<std::string> names;
        for (const Player& p : first->players()) names.insert(p.nickname);
        return names == std::set<std::string>{"alice", "alice 2", "alice 3"};
    }));
    // A long name is cut for its number at a character boundary.
    const std::string longName = std::string(29, 'n') + "\xc3\xa9";  // 31 bytes
    bob->setNickName(longName);
    ASSERT_TRUE(until([&] {
        for (const Player& p : first->players())
            if (p.nickname == longName) return true;
        return false;
    }));
    first->setNickName(longName);
    ASSERT_TRUE(until([&] { return first->nickName() != longName && first->nickName().size() <= 32; }));
    EXPECT_TRUE(first->nickName() == std::string(29, 'n') + " 2") << first->nickName().size();
}

TEST_F(Trust, PasswordGuessesWaitLongerAfterEachWrongOneAlsoAfterReconnecting) {
    Peer& owner = connect("owner");
    RoomOptions locked = raceOptions();
    locked.password = "1234";
    enter(owner, "test_locked", locked);

    auto guess = [&](Peer& p, const std::string& password) {
        p.heard.joinFailed.clear();
        EXPECT_TRUE(p->joinRoom("test_locked", password));
        EXPECT_TRUE(until([&] { return !p.heard.joinFailed.empty() || p->inRoom(); }));
        return p->inRoom() ? std::string("joined") : p.heard.joinFailed;
    };
    Peer& mallory = connect("mallory");
    for (const char* wrong : {"0000", "0001", "0002"}) EXPECT_NE(guess(mallory, wrong).find("wrong password"), std::string::npos);
    // Now even the right one is not looked at until the wait is over,
    // and a fresh connection from the same address waits as well.
    EXPECT_NE(guess(mallory, "1234").find("try again in"), std::string::npos);
    Peer& again = connect("mallory2");
    EXPECT_NE(guess(again, "1234").find("try again in"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_NE(guess(again, "0003").find("wrong password"), std::string::npos);
    EXPECT_NE(guess(again, "1234").find("try again in 2 s"), std::string::npos) << "the wait doubled";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(guess(again, "1234"), "joined");
}

// One peer entering and leaving a room as fast as it may: the lobby's
// other peers hear a few small changes a second, never whole lists.
TEST_F(Trust, LobbiesHearSmallChangesAFewTimesASecond) {
    for (int i = 0; i < 40; ++i) enter(connect("p" + std::to_string(i)), "room_" + std::to_string(i), raceOptions());
    Peer& watcher = connect("watcher");
    ASSERT_TRUE(until([&] { return watcher.heard.lastList.size() == 40; }));
    // Changes from the forty rooms' own start may still be on their way (a
    // slow build sends them after the first list): counting starts once the
    // lobby has been quiet for half a second.
    auto lastHeard = std::chrono::steady_clock::now();
    watcher->onMessage = [&](protocol::Msg type, std::size_t) {
        if (type == protocol::Msg::RoomList || type == protocol::Msg::RoomListChanges)
            lastHeard = std::chrono::steady_clock::now();
    };
    ASSERT_TRUE(until([&] { return std::chrono::steady_clock::now() - lastHeard > std::chrono::milliseconds(500); }));
    std::size_t listBytes = 0, updates = 0, largest = 0;
    watcher->onMessage = [&](protocol::Msg type, std::size_t bytes) {
        if (type != protocol::Msg::RoomList && type != protocol::Msg::RoomListChanges) return;
        listBytes += bytes;
        ++updates;
        largest = std::max(largest, bytes);
    };
    Peer& flapper = connect("flapper");
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        if (flapper->inLobby()) flapper->joinOrCreateRoom("room_flap", raceOptions());
        else if (flapper->inRoom()) flapper->leaveRoom();
        engine_.runFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The list it keeps is right once the last change has come.
    ASSERT_TRUE(until([&] { return flapper->inRoom() || flapper->inLobby(); }));
    EXPECT_TRUE(until([&] { return watcher->roomList().size() == (flapper->inRoom() ? 41u : 40u); }));
    SCOPED_TRACE(std::to_string(updates) + " updates, " + std::to_string(listBytes) + " bytes");
    std::printf("lobby peer while one peer flaps for 2 s: %zu updates, %zu bytes, largest %zu\n", updates, listBytes, largest);
    EXPECT_LE(updates, 3u * 4u + 2u) << "a few a second";
    EXPECT_LT(largest, 400u) << "changes, not the list of 40 rooms";
}

// A host and 99 viewers: the host's speed sample each physics step (50 a
// second) reaches every viewer as one cast, for as long as it plays. The
// same samples sent one call per viewer are a flood, and are cut off.
TEST_F(Trust, AHostsSamplesReachAFullRoomAndOneCallPerViewerIsStillAFlood) {
    Peer& host = connect("host");
    enter(host, "bhop_cave");
    host->createObject("FPSControllerBhop", {}, engine::identityQuat());
    std::vector<int> viewers;
    for (int i = 0; i < 99; ++i) {
        Peer& v = connect("v" + std::to_string(i));
        enter(v, "bhop_cave");
        viewers.push_back(v->createObject("FPSControllerSpectator", {}, engine::identityQuat()));
    }
    ASSERT_TRUE(sees(host, viewers));
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(4)) {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (sent < t * 50) {
            host->cast("RPC_SyncSpeed", viewers, {static_cast<float>(sent)}, false);
            if (sent % 50 == 0) host->cast("RPC_TimeStart", viewers, {static_cast<float>(t)}, true);
            ++sent;
        }
        engine_.runFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    settle(20);
    std::printf("host to 99 viewers for 4 s: %d speed samples sent; the service received %llu messages in all, delivered %llu\n",
                sent, static_cast<unsigned long long>(server_.stats().received.load()),
                static_cast<unsigned long long>(server_.stats().delivered.load()));
    EXPECT_TRUE(host->inRoom()) << host.heard.disconnected;
    EXPECT_EQ(server_.stats().kicked.load(), 0u);
    // The samples are unreliable: the room as a whole hears nearly all of
    // them on loopback, though a viewer this one busy thread starves for a
    // moment may miss a run of them. The reliable calls reach every viewer.
    long long samplesHeard = 0;
    for (std::size_t i = 1; i < peers_.size(); ++i) {
        const Peer& v = *peers_[i];
        samplesHeard += heard(v, "RPC_SyncSpeed");
        EXPECT_GT(heard(v, "RPC_SyncSpeed"), 0) << "viewer " << i;
        EXPECT_EQ(heard(v, "RPC_TimeStart"), (sent + 49) / 50) << "viewer " << i;
    }
    EXPECT_GT(samplesHeard, static_cast<long long>(sent) * 99 * 8 / 10);

    // The old way: each step one call to each viewer's owner.
    for (int step = 0; step < 400 && host->inRoom(); ++step) {
        for (int id : viewers) host->sendCall(id, "RPC_SyncSpeed", RpcTarget::Owner, {1.0f});
        engine_.runFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(host.heard.disconnected.empty()) << "the flood limit still holds";
}
