// Player appearance on the owner's device: which hand model a weapon id
// picks, the own hands from the stored equipment, and the slash that knocks
// a player standing within reach upward (the offline room's objects are all
// owned locally, so the knocked player's own handler runs here).
#include "SceneFixture.h"

#include "platform/rooms/RoomClient.h"
#include "run/HandSkins.h"
#include "run/PlayerAppearance.h"
#include "run/PlayerResource.h"

using namespace scenetest;

// Checks appearance at two levels. Lookup tests map item ids to a model family, colour or held
// model without any scene; the others load a full SceneWorld and inspect the player's hands or the
// effect of a slash. Settings that shape the player go into the store between constructing the
// world and calling load, since the constructor installs a new store and load builds the player.
TEST(Appearance, WeaponIdsPickTheirHandModel) {
    // The pairs sit mostly at the edges of the id ranges: 20 is still a knife while 21 is the
    // first firearm, and 0 and 31 lie just outside, where familyOf gives -1.
    const std::pair<int, const char*> cases[] = {
        {1, "handsKnife"},     {11, "handsKnife"},   {12, "handsBayonet"}, {17, "handsButterfly"},
        {20, "handsKarambit"}, {21, "handsGlock18"}, {24, "handsUSP"},     {26, "handsAK47"},
        {28, "handsM4A1"},     {30, "handsAWP"},     {0, nullptr},         {31, nullptr}};
    for (const auto& [id, model] : cases) {
        SCOPED_TRACE(id);
        const int family = PlayerAppearance::familyOf(id);
        if (!model) {
            EXPECT_EQ(family, -1);
        } else {
            // Stops the test before a negative family could be turned into a huge array index.
            ASSERT_GE(family, 0);
            EXPECT_STREQ(PlayerAppearance::kFamilyModels[static_cast<std::size_t>(family)], model);
        }
    }
}

TEST(Appearance, OwnHandsFollowTheStoredEquipmentAndTheShowHandsSetting) {
    for (int showHands : {1, 0}) {
        SCOPED_TRACE(showHands);
        // A new world for each setting, so the second pass cannot inherit hands built by the
        // first.
        SceneWorld w;
        prefs::store().setInt("showHands", showHands);
        // 13 is not the first id of its family: it has to select handsBayonet, as 12 does, and
        // still keep its own skin colour.
        prefs::store().setInt("curr_invID", 13);
        prefs::store().setInt("curr_invIDGloves", 4);
        ASSERT_TRUE(w.load());
        auto* a = w.bhop().gameObject().getComponent<PlayerAppearance>();
        ASSERT_NE(a, nullptr);
        engine::GameObject* hands = a->hands.get();
        ASSERT_NE(hands, nullptr);
        EXPECT_EQ(hands->activeSelf(), showHands == 1);
        EXPECT_EQ(hands->findChild("handsBayonet")->activeSelf(), showHands == 1);
        // Holds in both passes: with hands shown because another family is equipped, with hands
        // hidden because no model is active.
        EXPECT_FALSE(hands->findChild("handsKnife")->activeSelf());
        if (showHands == 1) {
            EXPECT_EQ(a->weaponSkin, 13);
            EXPECT_EQ(a->gloveSkin, 4);
            // The window draws them in the skins' colours.
            const auto* look = hands->getComponent<render::HandsLook>();
            ASSERT_NE(look, nullptr);
            EXPECT_EQ(look->held, render::HandsLook::Held::Knife);
            EXPECT_EQ(look->weapon, run::weaponSkinColour(13));
            EXPECT_EQ(look->glove, run::gloveSkinColour(4));
        }
    }
}

TEST(Appearance, EverySkinHasItsOwnColourAndFirearmsTheirModel) {
    // Each named skin differs from its family's plain look; the starting
    // items and the "_default" skins wear it.
    for (int id = 2; id <= 30; ++id) {
        SCOPED_TRACE(id);
        const bool plain = id == 12 || id == 15 || id == 18 || id == 21 || id == 23 || id == 25 || id == 27 || id == 29;
        // Ids above 20 are compared with 21 and the rest with 1. So 23 must equal the colour of
        // 21, 22 must differ from it, and 12 must equal the colour of 1.
        EXPECT_EQ(run::weaponSkinColour(id) == run::weaponSkinColour(id > 20 ? 21 : 1), plain);
    }
    for (int id = 2; id <= 11; ++id) EXPECT_NE(run::gloveSkinColour(id), run::gloveSkinColour(1)) << id;
    // An id beyond the known gloves falls back to the look of glove 1.
    EXPECT_EQ(run::gloveSkinColour(99), run::gloveSkinColour(1));
    using Held = render::HandsLook::Held;
    // Id 0 has family -1, so heldModel must accept that value and answer Nothing.
    const std::pair<int, Held> held[] = {{20, Held::Knife}, {22, Held::Pistol}, {26, Held::Rifle}, {30, Held::Sniper}, {0, Held::Nothing}};
    for (const auto& [id, model] : held) EXPECT_EQ(run::heldModel(PlayerAppearance::familyOf(id)), model) << id;
}

TEST(Appearance, ASlashKnocksAPlayerWithinReachUpward) {
    struct Case {
        float ahead;
        bool knocked;
    } cases[] = {{1.5f, true}, {3.5f, false}};
    // The two distances lie on either side of the slash's reach: 1.5 ahead must be hit, 3.5 must
    // not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        SceneWorld w;
        ASSERT_TRUE(w.load());
        const engine::Transform& me = w.bhop().transform();
        const engine::vec3 at = me.position() + me.forward() * c.ahead;
        engine::GameObject* other = rooms::client().instantiate(run::kPlayerResource, at, me.rotation());
        ASSERT_NE(other, nullptr);
        // Lets the new player start up before its height is taken as the reference.
        w.frames(2);
        const float before = other->transform().position().y;
        // No frame runs between the two readings, so gravity plays no part and the full knock
        // height must be applied within this call.
        w.relay().Slash();
        const float after = other->transform().position().y;
        EXPECT_NEAR(after - before, c.knocked ? PlayerAppearance::kKnockHeight : 0.0f, 1e-4f);
        EXPECT_NEAR(w.bhop().transform().position().y, me.position().y, 1e-4f);  // never ourselves
    }
}
