// The renderer knows the game only through the look table it is given.
#include "app/RenderLook.h"
#include "core/RankTiers.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/CameraView.h"
#include "platform/render/GameLook.h"
#include "platform/render/SceneItems.h"

#include <gtest/gtest.h>

namespace {

// The test's own look for a while; the game's again afterwards.
struct LookScope {
    explicit LookScope(render::GameLook look) { render::setGameLook(std::move(look)); }
    ~LookScope() { app::installRenderLook(); }
};

TEST(GameLook, WithoutTheGamesTableTheRendererKnowsNoGameNames) {
    engine::Engine e;
    engine::GameObject& self = e.createObject("playa_local");
    e.createObject("Main Camera", &self).transform().setPosition({1, 2, 3});
    engine::GameObject& lava = e.createObject("lava");
    lava.setTag("Deadly");
    lava.addComponent<physics::BoxCollider>();
    {
        LookScope empty{render::GameLook{}};
        EXPECT_EQ(render::localPlayer(e), nullptr);
        EXPECT_FALSE(render::findCamera(e).has_value());
        EXPECT_EQ(render::tagColour("Deadly"), render::tagColour("Untagged"));
        EXPECT_EQ(render::rankPictureIndex("rank_00"), -1);
    }
    EXPECT_EQ(render::localPlayer(e), &self);
    ASSERT_TRUE(render::findCamera(e).has_value());
    EXPECT_EQ(render::findCamera(e)->position, engine::vec3(1, 2, 3));
    const render::SceneItems items = render::collectSceneItems(e);
    ASSERT_EQ(items.world.size(), 1u);
    EXPECT_EQ(items.world[0].surface, render::Surface::Hazard);
    EXPECT_NE(render::tagColour("Deadly"), render::tagColour("Untagged"));
}

TEST(GameLook, RankPicturesAreTheGamesTwentyFourInTheRankTiersOrder) {
    ASSERT_EQ(render::gameLook().rankPictures.size(), static_cast<std::size_t>(core::kRankPictureCount));
    for (int rank : {-5, 0, 10, 11, 25, 26, 425, 426, 2025, 2026, 100000}) {
        const int picture = core::rankPictureIndex(rank);
        EXPECT_EQ(render::rankPictureIndex(core::rankPictureName(picture)), picture) << "rank " << rank;
    }
    EXPECT_EQ(render::rankPictureIndex("rank_00"), 0);
    EXPECT_EQ(render::rankPictureIndex("rank_23"), 23);
    for (const char* other : {"rank_24", "rank_5", "rank_-1", "rank_", "map_bhop_first", ""})
        EXPECT_EQ(render::rankPictureIndex(other), -1) << other;
}

}  // namespace
