/*
 * Checks how scenes are loaded and how named resources are built into a running scene. A scene is
 * built by its registered builder or, failing that, by the fallback, and a listener logs the
 * loaded names. loadNow() switches at once, while load() only asks for a switch that runFrame()
 * carries out.
 */
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Scenes, LoadsAtTheEndOfTheFrameAndCarriesMarkedObjects) {
    Engine e;
    // A scene's index is its position here: "menu" is 2 and "map_a" is 3.
    e.scenes().setBuildList({"launch", "auth", "menu", "map_a"});
    e.scenes().registerBuilder("menu", [](Engine& en) {
        GameObject& chat = en.createObject("CanvasChat");
        en.dontDestroyOnLoad(chat);
        en.createObject("menuOnly");
    });
    // The first callback builds a scene; the second only says whether a name can be built, which
    // lets load() refuse without touching the current scene.
    e.scenes().setFallbackBuilder(
        [](Engine& en, const std::string& name) {
            en.createObject("scene_" + name);
            return true;
        },
        [](const std::string& name) { return name.rfind("map_", 0) == 0; });
    std::vector<std::string> loaded;
    e.scenes().addLoadedListener([&](const ActiveScene& s) { loaded.push_back(s.name); });

    ASSERT_TRUE(e.scenes().loadNow("menu"));
    EXPECT_EQ(e.scenes().active().buildIndex, 2);
    // References, not pointers, because the coming load frees one of the two.
    ObjectRef chat(e.find("CanvasChat"));
    ObjectRef menuOnly(e.find("menuOnly"));

    ASSERT_TRUE(e.scenes().load(3));
    EXPECT_EQ(e.scenes().active().name, "menu");  // deferred
    e.runFrame(1.0 / 60);
    EXPECT_EQ(e.scenes().active().name, "map_a");
    EXPECT_TRUE(chat);
    EXPECT_FALSE(menuOnly);
    EXPECT_NE(e.find("scene_map_a"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "map_a"}));

    // A name the fallback cannot build is refused before anything is torn down.
    EXPECT_FALSE(e.scenes().load("broken"));
    e.runFrame(1.0 / 60);
    EXPECT_EQ(e.scenes().active().name, "map_a");
    EXPECT_TRUE(chat);
    EXPECT_FALSE(e.scenes().load(99));
    EXPECT_EQ(e.scenes().nameAt(99), "");
    // The lookup by name is case-sensitive.
    EXPECT_EQ(e.scenes().buildIndexOf("Menu"), -1);
}

namespace {
// Creates the ball from inside an update, once, so an object is added while the frame is running.
struct Spawner : Component {
    void update() override {
        if (!spawned) {
            spawned = true;
            engine().instantiate("ball", {1, 2, 3}, identityQuat());
        }
    }
    bool spawned = false;
};
}  // namespace

TEST(Scenes, InstantiateBuildsANamedResource) {
    Engine e;
    e.registerResource("ball", [](GameObject& root) {
        root.setTag("Player");
        root.engine().createObject("cam", &root);
    });
    e.createObject("s").addComponent<Spawner>();
    e.runFrame(1.0 / 60);
    GameObject* ball = e.find("ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->transform().position(), vec3(1, 2, 3));
    EXPECT_NE(e.find("ball/cam"), nullptr);
    // An unregistered name gives null.
    EXPECT_EQ(e.instantiate("missing", {}, identityQuat()), nullptr);
}
