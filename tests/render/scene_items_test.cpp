#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/HandsLook.h"
#include "platform/render/SceneItems.h"
#include "platform/render/WorldTheme.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {
// The position is in world space even when a parent is given. The three edges differ in length, so
// a mix-up of axes shows in the model matrix.
GameObject& box(Engine& e, const std::string& name, const std::string& tag, vec3 at, bool trigger = false,
                GameObject* parent = nullptr) {
    GameObject& o = e.createObject(name, parent);
    o.setTag(tag);
    o.transform().setPosition(at);
    auto& c = o.addComponent<physics::BoxCollider>();
    c.setSize({2, 1, 4});
    c.setTrigger(trigger);
    return o;
}

// Matches on the matrix's fourth column, which holds the translation. The first match wins, so
// boxes in a test need distinct positions. The pointer refers into items.world and is valid only
// as long as that list is unchanged.
const render::DrawItem* itemAt(const render::SceneItems& items, vec3 at) {
    for (const auto& item : items.world)
        if (glm::length(vec3(item.model[3]) - at) < 1e-4f) return &item;
    return nullptr;
}
}  // namespace

TEST(SceneItems, OneColourPerTagAndOnlyTheZonesARunnerSteersFor) {
    Engine e;
    // Each box's x is its place in this list, which lets the checks below find it by position.
    box(e, "floor", "Untagged", {0, 0, 0});
    box(e, "lava", "Deadly", {1, 0, 0});
    box(e, "goal", "Finish", {2, 0, 0});
    box(e, "pad", "Teleport", {3, 0, 0});
    box(e, "ramp", "SurfPlanka", {4, 0, 0});
    box(e, "checkpoint_1", "Untagged", {5, 0, 0}, true);
    box(e, "lift_0", "Untagged", {6, 0, 0}, true);
    box(e, "announcer_0", "Untagged", {7, 0, 0}, true);
    box(e, "hidden", "Deadly", {8, 0, 0}).setActive(false);

    const render::SceneItems items = render::collectSceneItems(e);
    // Nine boxes less two: the inactive one and the announcer trigger.
    ASSERT_EQ(items.world.size(), 7u);
    const char* tags[] = {"Untagged", "Deadly", "Finish", "Teleport", "SurfPlanka"};
    for (int i = 0; i < 5; ++i) {
        const auto* item = itemAt(items, {float(i), 0, 0});
        ASSERT_NE(item, nullptr) << tags[i];
        EXPECT_EQ(item->colour, render::tagColour(tags[i]));
        EXPECT_EQ(item->colour.w, 1.0f);
        // Comparing with all earlier tags makes the five colours differ pairwise.
        for (int j = 0; j < i; ++j) EXPECT_NE(render::tagColour(tags[j]), item->colour) << tags[i] << tags[j];
    }
    const auto* checkpoint = itemAt(items, {5, 0, 0});
    const auto* lift = itemAt(items, {6, 0, 0});
    // Stops here if either is missing, since both pointers are dereferenced next.
    ASSERT_TRUE(checkpoint && lift);
    EXPECT_EQ(checkpoint->colour.w, render::kZoneAlpha);
    EXPECT_EQ(lift->colour.w, render::kZoneAlpha);
    EXPECT_NE(checkpoint->colour, lift->colour);
    // An active trigger that still gives no item, so being a trigger is not enough to be drawn.
    EXPECT_EQ(itemAt(items, {7, 0, 0}), nullptr);
}

TEST(SceneItems, EachItemCarriesItsSurfaceAndTheFrameTheLevelsTheme) {
    Engine e;
    e.createObject("level").addComponent<render::WorldTheme>().theme = render::Theme::Lava;
    struct Case {
        const char* name;
        const char* tag;
        bool trigger;
        render::Surface surface;
    };
    const Case cases[] = {
        {"floor", "Untagged", false, render::Surface::Ground},   {"lava", "Deadly", false, render::Surface::Hazard},
        {"goal", "Finish", false, render::Surface::Finish},      {"pad", "Teleport", false, render::Surface::Teleport},
        {"ramp", "SurfPlanka", false, render::Surface::Surf},    {"checkpoint_1", "Untagged", true, render::Surface::Checkpoint},
        {"lift_0", "Untagged", true, render::Surface::Lift},     {"runner", "Player", false, render::Surface::Plain},
    };
    for (int i = 0; i < 8; ++i) box(e, cases[i].name, cases[i].tag, {float(i), 0, 0}, cases[i].trigger);

    const render::SceneItems items = render::collectSceneItems(e);
    EXPECT_EQ(items.theme, render::Theme::Lava);
    for (int i = 0; i < 8; ++i) {
        const auto* item = itemAt(items, {float(i), 0, 0});
        ASSERT_NE(item, nullptr) << cases[i].name;
        EXPECT_EQ(item->surface, cases[i].surface) << cases[i].name;
    }
    // A scene without a themed level (the demo course, the menus) is concrete.
    EXPECT_EQ(render::collectSceneItems(Engine{}).theme, render::Theme::Concrete);
}

TEST(SceneItems, BoxesFollowTheirObjectsScaleRotationAndCentre) {
    Engine e;
    GameObject& parent = e.createObject("level");
    parent.transform().setPosition({10, 0, 0});
    GameObject& o = box(e, "wall", "Untagged", {10, 1, 0}, false, &parent);
    o.transform().setRotation(fromEuler(0, 90, 0));
    o.transform().setLocalScale({2, 2, 2});
    // The centre is in the object's own units, so scale and rotation both act on it before the
    // position is added.
    o.getComponent<physics::BoxCollider>()->setCenter({0, 0, 1});

    const auto items = render::collectSceneItems(e);
    ASSERT_EQ(items.world.size(), 1u);
    const glm::mat4& m = items.world[0].model;
    // Centre (0,0,1) scaled by 2 and turned right by 90 degrees: +2 along x.
    EXPECT_NEAR(m[3].x, 12.0f, 1e-4f);
    // The turn is about y, so the centre's offset leaves the height alone.
    EXPECT_NEAR(m[3].y, 1.0f, 1e-4f);
    // The unit cube's z edge is the box's length 4, doubled, now along x.
    EXPECT_NEAR(glm::length(vec3(m[2])), 8.0f, 1e-4f);
    // The whole length of 8 lies in x, so the edge has no y or z part. The sign is dropped because
    // a box is the same from either end.
    EXPECT_NEAR(std::abs(m[2].x), 8.0f, 1e-4f);
}

TEST(SceneItems, TheLocalPlayerShowsHandsNotItsBodyAndOthersShowTheirs) {
    Engine e;
    // Both players have the tag and a capsule. This one differs in its name and in the camera and
    // hands below it.
    GameObject& self = e.createObject("playa_local");
    self.setTag("Player");
    self.addComponent<physics::CapsuleCollider>();
    GameObject& cam = e.createObject("Main Camera", &self);
    GameObject& hands = e.createObject("hands", &cam);
    GameObject& other = e.createObject("FPSControllerBhop");
    other.setTag("Player");
    other.transform().setPosition({5, 0, 0});
    other.addComponent<physics::CapsuleCollider>();

    auto items = render::collectSceneItems(e);
    // The one item left has to be the other player, which the x of 5 confirms.
    ASSERT_EQ(items.world.size(), 1u);
    EXPECT_EQ(items.world[0].shape, render::Shape::Cylinder);
    EXPECT_NEAR(items.world[0].model[3].x, 5.0f, 1e-4f);
    EXPECT_FALSE(items.hands.empty());

    hands.setActive(false);  // "showHands" off
    EXPECT_TRUE(render::collectSceneItems(e).hands.empty());
}

TEST(SceneItems, HandsWearTheirSkinColoursAndHoldTheirModel) {
    Engine e;
    GameObject& self = e.createObject("playa_local");
    GameObject& hands = e.createObject("hands", &e.createObject("Main Camera", &self));
    auto colours = [&e] {
        std::vector<glm::vec4> out;
        for (const render::DrawItem& d : render::collectSceneItems(e).hands) out.push_back(d.colour);
        return out;
    };
    const std::size_t plainParts = colours().size();  // no look yet: steel knife, dark gloves
    auto& look = hands.addComponent<render::HandsLook>();
    look.held = render::HandsLook::Held::Rifle;
    look.weapon = {0.95f, 0.76f, 0.20f, 1.0f};
    look.glove = {0.96f, 0.55f, 0.10f, 1.0f};
    const std::vector<glm::vec4> rifle = colours();
    EXPECT_GT(rifle.size(), plainParts);
    EXPECT_NE(std::find(rifle.begin(), rifle.end(), look.weapon), rifle.end());
    EXPECT_NE(std::find(rifle.begin(), rifle.end(), look.glove), rifle.end());
    look.weaponPattern = render::HandsLook::Pattern::Stripes;  // tiger stripes over the gold
    look.weaponAccent = {0.05f, 0.05f, 0.05f, 1.0f};
    const std::vector<glm::vec4> striped = colours();
    EXPECT_GT(std::count(striped.begin(), striped.end(), look.weaponAccent), 4);
    look.held = render::HandsLook::Held::Nothing;  // empty hands: arm and glove only
    const std::vector<glm::vec4> empty = colours();
    EXPECT_EQ(std::count(empty.begin(), empty.end(), look.weapon), 0);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), look.weaponAccent), 0);
}

TEST(SceneItems, SpinnersAndBillboardsFollowTheirObjects) {
    Engine e;
    GameObject& props = e.createObject("props");
    // Neither prop has a collider, so these items do not come from the collider path the boxes
    // use.
    GameObject& spinner = e.createObject("spinner_0", &props);
    spinner.transform().setPosition({0, 3, 0});
    GameObject& board = e.createObject("billboard_0", &props);
    board.transform().setPosition({4, 3, 0});
    board.transform().setRotation(fromEuler(0, 90, 0));

    auto items = render::collectSceneItems(e);
    ASSERT_EQ(items.world.size(), 3u);  // two blades and a board
    const auto* boardItem = itemAt(items, {4, 3, 0});
    ASSERT_NE(boardItem, nullptr);
    // A board turned to face +x is thin along x.
    EXPECT_LT(glm::length(vec3(boardItem->model[2])), 0.1f);
    // The thin edge's length equals its x part, so it points straight along x.
    EXPECT_NEAR(std::abs(boardItem->model[2].x), glm::length(vec3(boardItem->model[2])), 1e-4f);

    // A spinner's turn about the view axis turns its blades.
    spinner.transform().setRotation(fromEuler(0, 0, -45));
    // Assigning the new result replaces the old list, so boardItem must not be used from here on.
    items = render::collectSceneItems(e);
    // Relies on a blade being first in the list, ahead of the board.
    const glm::mat4& blade = items.world[0].model;
    // At 45 degrees an edge splits evenly, about 0.707 of its length in x and in y. An unturned
    // blade along an axis would have one of them at zero.
    EXPECT_NEAR(std::abs(blade[0].x), std::abs(blade[0].y), 1e-4f);
}
