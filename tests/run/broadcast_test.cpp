// The host's broadcast handler: the viewer list with duplicates, the host's
// count and names, and no work at all outside a host's own copy in a
// spectator room. Viewers are spectator objects of the local room.
#include "SceneFixture.h"

#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "run/PlayerResource.h"
#include "run/RPCHandler.h"

using namespace scenetest;

namespace {

int viewerObject(SceneWorld& w) {
    engine::GameObject* v = rooms::client().instantiate(run::kSpectatorResource, {0, 0, 0}, engine::identityQuat());
    EXPECT_NE(v, nullptr);
    w.frames(1);
    return v ? v->getComponent<rooms::NetworkIdentity>()->viewId() : 0;
}

}  // namespace

TEST(Broadcast, RegistrationsKeepDuplicatesAndOnlyLiveViewersAreSentTo) {
    SceneWorld w;
    ASSERT_TRUE(w.load());
    Globals::isMP_SpectatorHost = true;  // a host's own copy
    RPCHandler& h = *w.bhop().gameObject().getComponent<RPCHandler>();
    const int a = viewerObject(w), b = viewerObject(w), c = viewerObject(w);
    h.connect("A", a);
    h.connect("B", b);
    h.connect("A", c);  // two viewers may share a nickname
    EXPECT_EQ(h.playersCount, 3);
    EXPECT_EQ(h.playersList, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(h.playersViews, (std::vector<int>{a, b, c}));
    h.disconnect("A", a);  // removes the first "A" only
    EXPECT_EQ(h.playersList, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(h.playersViews, (std::vector<int>{b, c}));
    h.connect("ghost", 99999);  // no such object: named, never sent to
    EXPECT_EQ(h.playersCount, 3);
    EXPECT_EQ(h.playersViews.size(), 2u);
}

TEST(Broadcast, NothingHappensOutsideAHostsSpectatorRoom) {
    struct Case {
        const char* what;
        bool host, race;
    } cases[] = {{"solo player", false, false}, {"racer", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SceneWorld w;
        ASSERT_TRUE(w.load());
        Globals::isMP_SpectatorHost = k.host;
        Globals::isRace = k.race;
        RPCHandler& h = *w.bhop().gameObject().getComponent<RPCHandler>();
        h.connect("A", viewerObject(w));
        EXPECT_EQ(h.playersCount, 0);
        EXPECT_TRUE(h.playersList.empty());
    }
}
