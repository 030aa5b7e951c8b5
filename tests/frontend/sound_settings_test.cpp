// The speed lines switch and the three volume sliders of the settings page,
// pressed at window pixels through the real layout and hit test: what they
// store, what the engine and the sound device take from it, and what the
// next visit shows.
#include "tests/frontend/MenuFixture.h"

#include "app/StoredSound.h"
#include "tests/common/PlayerPress.h"

namespace menutest {
namespace {

// A pixel `along` (0..1) the width of a slider, on its middle line.
engine::vec2 alongSlider(playertest::PlayerPress& player, engine::Engine& e, const std::string& path, float along) {
    const ui::Rect r = player.pixelRectOf(*e.find(path));
    return {r.x + along * r.width, r.y + r.height / 2.0f};
}

TEST_F(MenuTest, SpeedLinesAndVolumesAreSetOnTheSettingsPageAndKept) {
    start();
    // Off and full until a player changes them.
    EXPECT_EQ(store().getInt("speedEffect", -1), 0);
    EXPECT_FALSE(services::graphics().speedEffectOn());
    for (const char* key : {"volumeMaster", "volumeEffects", "volumeAnnouncer"}) EXPECT_EQ(store().getFloat(key), 100.0f);

    playertest::PlayerPress player(engine, 1280, 720);
    player.clickText("Settings");
    EXPECT_EQ(textAt("settingsPanel/volumeMasterRow/readout"), "100 %");
    EXPECT_EQ(player.clickText("Speed lines"), engine.find("menuCanvas/settingsPanel/toggle_speedEffect")
                                                   ->getComponent<ui::Toggle>());
    EXPECT_EQ(store().getInt("speedEffect"), 1);
    EXPECT_TRUE(services::graphics().speedEffectOn());  // the run draws with it from the next frame

    const std::string row = "menuCanvas/settingsPanel/";
    player.click(alongSlider(player, engine, row + "volumeMasterRow/slider_volumeMaster", 0.25f));
    player.drag(alongSlider(player, engine, row + "volumeEffectsRow/slider_volumeEffects", 0.95f),
                alongSlider(player, engine, row + "volumeEffectsRow/slider_volumeEffects", -0.2f));  // past the end
    player.click(alongSlider(player, engine, row + "volumeAnnouncerRow/slider_volumeAnnouncer", 0.75f));
    EXPECT_EQ(store().getFloat("volumeMaster"), 25.0f);
    EXPECT_EQ(store().getFloat("volumeEffects"), 0.0f);
    EXPECT_EQ(store().getFloat("volumeAnnouncer"), 75.0f);
    EXPECT_EQ(textAt("settingsPanel/volumeMasterRow/readout"), "25 %");
    EXPECT_EQ(textAt("settingsPanel/volumeEffectsRow/readout"), "0 %");
    EXPECT_EQ(textAt("settingsPanel/volumeAnnouncerRow/readout"), "75 %");
    // The gains the game window's sound device reads at its next clip.
    const audio::Volumes gains = app::storedVolumes(store());
    EXPECT_FLOAT_EQ(gains.master, 0.25f);
    EXPECT_FLOAT_EQ(gains.effects, 0.0f);
    EXPECT_FLOAT_EQ(gains.announcer, 0.75f);

    // The next visit starts from what was set.
    services::graphics().setSpeedEffect(false);
    start();
    player.clickText("Settings");
    EXPECT_TRUE(services::graphics().speedEffectOn());
    EXPECT_TRUE(toggleAt("settingsPanel/toggle_speedEffect").isOn());
    EXPECT_EQ(at("settingsPanel/volumeMasterRow/slider_volumeMaster").getComponent<ui::Slider>()->value(), 25.0f);
    EXPECT_EQ(textAt("settingsPanel/volumeAnnouncerRow/readout"), "75 %");
    player.clickText("Speed lines");
    EXPECT_EQ(store().getInt("speedEffect"), 0);
    EXPECT_FALSE(services::graphics().speedEffectOn());
}

// A hand-edited store: the sliders show the nearest volume they can, and
// the device's gains stay within 0..1.
TEST_F(MenuTest, VolumesOutOfRangeInTheStoreAreClampedWhereTheyAreUsed) {
    store().setFloat("volumeMaster", 250.0f);
    store().setFloat("volumeEffects", -5.0f);
    start();
    playertest::PlayerPress player(engine, 1920, 1080);
    player.clickText("Settings");
    EXPECT_EQ(textAt("settingsPanel/volumeMasterRow/readout"), "100 %");
    EXPECT_EQ(textAt("settingsPanel/volumeEffectsRow/readout"), "0 %");
    audio::Mixer mixer({{"x", audio::Clip{std::vector<float>(4, 0.5f)}}});
    mixer.setVolumes(app::storedVolumes(store()));
    EXPECT_EQ(mixer.volumes().master, 1.0f);
    EXPECT_EQ(mixer.volumes().effects, 0.0f);
}

}  // namespace
}  // namespace menutest
