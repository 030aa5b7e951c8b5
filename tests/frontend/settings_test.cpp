// The settings page and the graphics options panel on the real menu scene:
// steppers at the slider bounds, the toggles' keys, the control scheme,
// the provider switch, quality, and the quality / shadow rule.
#include "tests/frontend/MenuFixture.h"

#include "platform/engine/Log.h"

namespace menutest {
namespace {

// Each case presses one stepper once and follows the value into the store and the readout. One
// step is 0.5, so 3.0 becomes 3.5, while 10.0 plus a step is held at 10.0. The handler name only
// labels the trace.
TEST_F(MenuTest, SteppersMoveByHalfAndStopAtTheSliderBounds) {
    struct Case {
        const char* handler;
        const char* key;
        const char* row;
        float stored;
        bool plus;
        float after;
        const char* readout;
    };
    const Case cases[] = {
        {"setSensitivity", "sensitivity", "sensitivityRow", 3.0f, true, 3.5f, "3.5"},
        {"setSensitivity", "sensitivity", "sensitivityRow", 10.0f, true, 10.0f, "10"},  // at the maximum
        {"setSensitivity", "sensitivity", "sensitivityRow", 0.5f, false, 0.5f, "0.5"},  // at the minimum
        {"setFieldofview", "fieldofview", "fieldofviewRow", 60.0f, false, 59.5f, "59.5"},
        {"setFieldofview", "fieldofview", "fieldofviewRow", 120.0f, true, 120.0f, "120"},
        {"setCameratilt", "cameratilt", "cameratiltRow", 0.0f, false, 0.0f, "0"},
        {"setCameratilt", "cameratilt", "cameratiltRow", 30.0f, true, 30.5f, "30.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + (c.plus ? " +" : " -") + " from " + std::to_string(c.stored));
        // Stored before start(), because the readout has to show this value as soon as the page
        // opens.
        store().setFloat(c.key, c.stored);
        start();
        press("mainmenu_panel/settingsButton");
        // Whole numbers read without decimals, so a stored 10.0 shows as "10" and not "10.0".
        EXPECT_EQ(textAt(std::string("settingsPanel/") + c.row + "/readout"), frontend::generalNumber(c.stored));
        store().deleteKey(c.key);  // the stepper stores again, even at a bound
        press(std::string("settingsPanel/") + c.row + (c.plus ? "/plus" : "/minus"));
        EXPECT_TRUE(store().hasKey(c.key));
        EXPECT_EQ(store().getFloat(c.key), c.after);
        EXPECT_EQ(textAt(std::string("settingsPanel/") + c.row + "/readout"), c.readout);
    }
}

TEST_F(MenuTest, EachToggleStoresItsOwnKey) {
    const struct {
        const char* toggle;
        const char* key;
    } toggles[] = {{"toggle_showhands", "showHands"},     {"toggle_showFPS", "showFPS"},
                   {"toggle_useSwipe", "useSwipe"},       {"toggle_useGyro", "useGyro"},
                   {"toggle_enableChat", "enableChat"},   {"toggle_enableSound", "enableSound"},
                   {"toggle_enableSoundSp", "enableSoundSp1"}, {"toggle_enableSpeed", "enableSpeed"},
                   {"toggle_enableVibro", "enableVibro"}, {"toggle_enableAutoR", "enableAutoR"},
                   {"toggle_speedEffect", "speedEffect"}};
    start();
    press("mainmenu_panel/settingsButton");
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.toggle);
        const int before = store().getInt(t.key);
        EXPECT_EQ(toggleAt(std::string("settingsPanel/") + t.toggle).isOn(), before == 1);
        toggleAt(std::string("settingsPanel/") + t.toggle).click();
        EXPECT_EQ(store().getInt(t.key), 1 - before);
        toggleAt(std::string("settingsPanel/") + t.toggle).click();
        EXPECT_EQ(store().getInt(t.key), before);
    }
    toggleAt("settingsPanel/toggle_enableAutoR").click();
    EXPECT_TRUE(Globals::AutoR);  // this visit already restarts automatically
}

TEST_F(MenuTest, ControlSchemeChoices) {
    menuManager& m = start();
    press("mainmenu_panel/settingsButton");
    press("settingsPanel/controlsButton");
    // The two keys and the two check marks change together: the joystick gives useButtons 0 and
    // useJoystick 1, and the buttons give the reverse. Both keys are checked each time, so a
    // choice that wrote only one of them would fail.
    press("selectControls/card/joystickScheme");
    EXPECT_EQ(store().getInt("useButtons"), 0);
    EXPECT_EQ(store().getInt("useJoystick"), 1);
    EXPECT_TRUE(m.check_joystick->activeSelf());
    EXPECT_FALSE(m.check_buttons->activeSelf());
    m.setControls(2);  // not a scheme: nothing changes
    EXPECT_EQ(store().getInt("useButtons"), 0);
    EXPECT_EQ(store().getInt("useJoystick"), 1);
    EXPECT_TRUE(m.check_joystick->activeSelf());
    press("selectControls/card/buttonsScheme");
    EXPECT_EQ(store().getInt("useButtons"), 1);
    EXPECT_EQ(store().getInt("useJoystick"), 0);
    EXPECT_TRUE(m.check_buttons->activeSelf());
}

TEST_F(MenuTest, ProviderSwitchSignsOutOrSignsInAgain) {
    store().setInt("useGPGS", 1);
    start();
    press("mainmenu_panel/settingsButton");
    ui::Toggle& gpgs = toggleAt("settingsPanel/toggle_useGPGS");
    EXPECT_TRUE(gpgs.isOn());
    {
        // The capture lives only for this block, so the sign-out message has to come from this
        // click and not from starting the menu.
        engine::log::Capture log;
        gpgs.click();
        EXPECT_EQ(store().getInt("useGPGS"), 0);
        EXPECT_TRUE(log.contains("signed out"));
        EXPECT_FALSE(engine.scenes().loadPending());
    }
    // Switching back on queues the sign-in scene. The load is only pending after the click and
    // takes effect in the next frame, so the active scene's name is checked after runFrame.
    gpgs.click();
    EXPECT_EQ(store().getInt("useGPGS"), 1);
    EXPECT_TRUE(engine.scenes().loadPending());
    engine.runFrame(1.0 / 60.0);
    EXPECT_EQ(engine.scenes().active().name, "auth");
}

TEST_F(MenuTest, QualityDropDownSetsTheEngineLevelAndTheKey) {
    store().setInt("quality", 4);
    menuManager& m = start();
    press("mainmenu_panel/settingsButton");
    EXPECT_EQ(services::graphics().qualityLevel(), 4);  // applied at start
    EXPECT_EQ(m.dropdown_quality->value(), 4);
    // The list has to be opened before an entry can be chosen. The entry's index is the quality
    // level itself, so choosing 1 gives level 1 and stores 1.
    m.dropdown_quality->click();
    m.dropdown_quality->choose(1);
    EXPECT_EQ(services::graphics().qualityLevel(), 1);
    EXPECT_EQ(store().getInt("quality"), 1);
}

// --- Graphics options -------------------------------------------------------------------

class OptionsTest : public MenuTest {
protected:
    // Starts the menu again on each call, so a second call in a test counts as a new visit and
    // reads back what was stored. Take the manager anew after each call instead of keeping an
    // earlier reference.
    OptionsManager& open() {
        start();
        press("mainmenu_panel/settingsButton");
        press("settingsPanel/graphicsButton");
        auto* o = engine.findObjectOfType<OptionsManager>();
        EXPECT_NE(o, nullptr);
        EXPECT_TRUE(shown("PanelOptions"));
        return *o;
    }
    // Eight frames of 1/60 s make about 0.133 s, which is past the delay. Six would land right on
    // 0.1 s, where rounding could decide the result.
    void choosePreset(const std::string& name) {
        press("PanelOptions/card/PanelGraphcsButtons/Button" + name);
        engine.runFrames(8, 1.0 / 60.0);  // applied 0.1 s later
    }
    std::string shadowLabel() { return textAt("PanelOptions/card/shadowButton/Text"); }
};

TEST_F(OptionsTest, LowPresetsForceShadowsOff) {
    // The last column is false in all rows for two reasons: up to level 1 the button can't switch
    // shadows on, and above it the press switches off shadows that were on.
    struct Case {
        const char* preset;
        int level;
        bool shadowsAfterClick;  // the shadow button pressed once at that level
    };
    const Case cases[] = {{"VeryLow", 0, false}, {"Low", 1, false}, {"Medium", 2, false}, {"Ultra", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Clears the shadow and quality keys of the case before; otherwise the panel would not
        // open with shadows on, as the next check expects.
        store().deleteAll();
        OptionsManager& o = open();
        EXPECT_TRUE(o.Golge());
        choosePreset(c.preset);
        EXPECT_EQ(services::graphics().qualityLevel(), c.level);
        const bool low = c.level <= 1;
        EXPECT_EQ(o.Golge(), !low);
        // The key is stored the other way round from Golge(): 1 means shadows off and 0 means on.
        EXPECT_EQ(store().getInt("opt_golge"), low ? 1 : 0);
        EXPECT_EQ(shadowLabel(), low ? "Shadows Off" : "Shadows On");
        EXPECT_EQ(services::graphics().shadowsOn(), !low);
        press("PanelOptions/card/shadowButton");
        EXPECT_EQ(o.Golge(), c.shadowsAfterClick);
        EXPECT_EQ(shadowLabel(), "Shadows Off");
        if (!low) {  // above Low the button switches them back on
            press("PanelOptions/card/shadowButton");
            EXPECT_TRUE(o.Golge());
            EXPECT_TRUE(services::graphics().shadowsOn());
        }
        // The chosen preset's button is the highlighted one.
        EXPECT_EQ(at(std::string("PanelOptions/card/PanelGraphcsButtons/Button") + c.preset).getComponent<ui::Image>()->color,
                  o.renkAktif);
        // No case uses level 3, so the High button must not be highlighted in any of them. This
        // catches a highlight that is set on more than the chosen button.
        EXPECT_EQ(at("PanelOptions/card/PanelGraphcsButtons/ButtonHigh").getComponent<ui::Image>()->color ==
                      o.renkAktif,
                  c.level == 3);
    }
}

TEST_F(OptionsTest, UnknownPresetKeepsTheLevelButStillAppliesTheRule) {
    store().setInt("quality", 1);
    OptionsManager& o = open();
    // Called directly with a name that matches no level. The stored level 1 stays, and as it is a
    // low level the rule still turns the shadows off.
    o.GrafikAyarla("Cinematic");
    engine.runFrames(8, 1.0 / 60.0);
    EXPECT_EQ(services::graphics().qualityLevel(), 1);
    EXPECT_FALSE(o.Golge());
    EXPECT_EQ(shadowLabel(), "Shadows Off");
}

TEST_F(OptionsTest, AntiAliasingIsStoredAndReadBackAtStart) {
    // Starts from 8, so the 0 below shows that opening the panel applied the count and didn't just
    // find it there.
    services::graphics().setAntiAliasing(8);
    open();
    EXPECT_EQ(services::graphics().antiAliasing(), 0);  // nothing stored: none
    // The fallback of -1 tells a stored 0 from a key that is missing.
    EXPECT_EQ(store().getInt("opt_aa", -1), 0);
    press("PanelOptions/card/PanelAAButtons/4");
    EXPECT_EQ(services::graphics().antiAliasing(), 4);
    EXPECT_EQ(store().getInt("opt_aa"), 4);
    EXPECT_EQ(at("PanelOptions/card/PanelAAButtons/4").getComponent<ui::Image>()->color,
              engine.findObjectOfType<OptionsManager>()->renkAktif);
    // Changes only the live setting and not the key, so the 4 after reopening can come only from
    // the store.
    services::graphics().setAntiAliasing(0);
    open();  // a new visit applies the stored count
    EXPECT_EQ(services::graphics().antiAliasing(), 4);
}

TEST_F(OptionsTest, SensitivityReadsOneAndIsWrittenOnly) {
    OptionsManager& o = open();
    o.sldSensivitySlider->setValue(2.5f);
    EXPECT_EQ(store().getFloat("opt_sens"), 2.5f);
    // The label stays at 1.00 although 2.5 has just been stored: moving the slider writes the key
    // but doesn't change this text.
    EXPECT_EQ(textAt("PanelOptions/card/txtSensivity"), "1.00");
    // The reset has to reach both the key and the slider, or the two would disagree.
    press("PanelOptions/card/sensitivityReset");
    EXPECT_EQ(store().getFloat("opt_sens"), 1.0f);
    EXPECT_EQ(o.sldSensivitySlider->value(), 1.0f);
    press("PanelOptions/card/closeButton");
    EXPECT_FALSE(shown("PanelOptions"));
}

}  // namespace
}  // namespace menutest

// --- One quality value ------------------------------------------------------------------

#include "platform/ui/DropdownLayout.h"
#include "tests/common/PlayerPress.h"

namespace menutest {
namespace {

// Clicked as a player would: the drop-down's Ultra row, then the panel's
// VeryLow preset. Both controls show the same level afterwards, the store
// holds it, and the engine's level (all the renderer draws with) is it.
TEST_F(MenuTest, QualityIsOneValueThatTheDropDownAndTheGraphicsPanelBothShowAndSet) {
    menuManager& m = start();
    playertest::PlayerPress player(engine, 1280, 720);
    player.clickText("Settings");
    ui::Dropdown& dropdown = *m.dropdown_quality;
    player.clickOn("menuCanvas/settingsPanel/dropdown_quality");
    ASSERT_TRUE(dropdown.expanded());
    const ui::Rect ultraRow = ui::dropdownRowRect(ui::screenRectOf(dropdown.gameObject()), 5);
    player.click(player.pointer().scaler().toWindow(ultraRow.center()));
    EXPECT_EQ(dropdown.value(), 5);
    EXPECT_EQ(store().getInt("quality"), 5);
    EXPECT_EQ(services::graphics().qualityLevel(), 5);

    auto* options = engine.findObjectOfType<OptionsManager>();
    ASSERT_NE(options, nullptr);
    player.clickText("Graphics options...");
    auto highlighted = [&](const std::string& preset) {
        return at("PanelOptions/card/PanelGraphcsButtons/Button" + preset).getComponent<ui::Image>()->color ==
               options->renkAktif;
    };
    EXPECT_TRUE(highlighted("Ultra"));
    EXPECT_FALSE(highlighted("Medium"));

    player.clickText("VeryLow");
    engine.runFrames(8, 1.0 / 60.0);  // presets apply 0.1 s later
    EXPECT_TRUE(highlighted("VeryLow"));
    EXPECT_FALSE(highlighted("Ultra"));
    EXPECT_EQ(services::graphics().qualityLevel(), 0);
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(store().getInt("quality"), 0);

    // The next visit of the menu starts from the same value.
    player.clickText("Close");
    menuManager& again = start();
    EXPECT_EQ(again.dropdown_quality->value(), 0);
    EXPECT_EQ(services::graphics().qualityLevel(), 0);
}

}  // namespace
}  // namespace menutest

// --- Desktop keys -------------------------------------------------------------------------

#include "platform/ui/KeyCapture.h"
#include "run/controls/KeyActions.h"

namespace menutest {
namespace {

// A key button clicked on the settings page takes the next key (what the
// desktop input hands it); the key is stored beside the other controls and
// presses its control from then on; a key taken by another action leaves it.
TEST_F(MenuTest, DesktopKeysAreReboundOnTheSettingsPageAndStored) {
    start();
    playertest::PlayerPress player(engine, 1920, 1080);
    player.clickText("Settings");
    player.clickText("Desktop keys...");
    ASSERT_TRUE(shown("keysPanel"));
    EXPECT_EQ(textAt("keysPanel/card/key_jump/Text"), "Space");
    auto* jump = at("keysPanel/card/key_jump").getComponent<ui::KeyCapture>();
    player.clickText("Space");
    ASSERT_TRUE(jump->listening());
    EXPECT_EQ(textAt("keysPanel/card/key_jump/Text"), "Press a key...");
    jump->takeKey("K");
    EXPECT_EQ(store().getString("key_jump"), "K");
    EXPECT_EQ(textAt("keysPanel/card/key_jump/Text"), "K");
    const auto presses = run::controls::storedKeyPresses();
    EXPECT_NE(std::find_if(presses.begin(), presses.end(),
                           [](const auto& p) { return p.key == "K" && p.control == "jumpButton"; }),
              presses.end());

    // Restart takes K: jump goes back to its default.
    player.clickOn("menuCanvas/keysPanel/card/key_restart");
    at("keysPanel/card/key_restart").getComponent<ui::KeyCapture>()->takeKey("K");
    EXPECT_EQ(textAt("keysPanel/card/key_restart/Text"), "K");
    EXPECT_EQ(textAt("keysPanel/card/key_jump/Text"), "Space");
    // Escape gives up and leaves the key as it was.
    player.clickOn("menuCanvas/keysPanel/card/key_next");
    at("keysPanel/card/key_next").getComponent<ui::KeyCapture>()->cancel();
    EXPECT_EQ(textAt("keysPanel/card/key_next/Text"), "N");
    EXPECT_FALSE(run::controls::setKey("next", "Escape"));
    player.clickText("Done");
    EXPECT_FALSE(shown("keysPanel"));
    EXPECT_TRUE(shown("settingsPanel"));
}

}  // namespace
}  // namespace menutest
