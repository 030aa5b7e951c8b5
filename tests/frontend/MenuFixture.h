// The real menu scene on an in-memory store: the engine, the scene
// builders, fresh global flags and recording service stand-ins. start()
// runs the frame on which the menu's start-up runs. Widgets are reached by
// their path in the scene and pressed as a finger would (click()).
#pragma once

#include "core/Globals.h"
#include "frontend/OptionsManager.h"
#include "frontend/menuBackKey.h"
#include "frontend/menuManager.h"
#include "frontend/screens/MenuScene.h"
#include "frontend/screens/ScreenRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Graphics.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "scenes/SceneRegistry.h"
#include "tests/common/Found.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace menutest {

// A game-services provider whose answers the test sets, counting every call.
class FakeGameServices : public services::GameServices {
public:
    bool signedIn = false;
    mutable int calls = 0;
    std::vector<std::string> shown;  // boards whose screen was opened

    bool isSignedIn() const override { return ++calls, signedIn; }
    std::string userName() const override { return ++calls, signedIn ? "tester" : ""; }
    std::string userId() const override { return ++calls, signedIn ? "id-1" : ""; }
    void reportScore(const std::string&, std::int64_t, ReportDone) override { ++calls; }
    void loadTopScore(const std::string&, TopScoreDone) override { ++calls; }
    void showLeaderboard(const std::string& board) override {
        ++calls;
        shown.push_back(board);
    }
};

inline void clearModeFlags() {
    Globals::isOffline = Globals::isRace = Globals::isSpeedrun = Globals::isSurfMode = false;
    Globals::isMP_SpectatorHost = Globals::isMP_SpectatorView = false;
    Globals::difficulty = 0;
    Globals::AutoR = false;
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() {
        prefs::installStore(prefs::PreferenceStore::open(""));
        services::setGraphics(nullptr);
        Globals::haveInternet = false;  // the menu's reader uses the stored copy
        auto fake = std::make_unique<FakeGameServices>();
        provider = fake.get();
        previousProvider_ = services::setGameServices(std::move(fake));
        scenes::registerScreens(engine);
        scenes::registerMapScenes(engine);
    }
    ~MenuTest() override {
        services::setGameServices(std::move(previousProvider_));
        services::setGraphics(nullptr);
        prefs::installStore(prefs::PreferenceStore::open(""));
    }

public:
    prefs::PreferenceStore& store() { return prefs::store(); }

    // Loads the menu and runs its start-up frame.
    menuManager& start() {
        EXPECT_TRUE(engine.scenes().loadNow("menu"));
        engine.runFrame(1.0 / 60.0);
        return testutil::found(engine.findObjectOfType<menuManager>(), "no menuManager in the menu scene");
    }

    engine::GameObject& at(const std::string& path) {
        return testutil::found(engine.findIncludingInactive("menuCanvas/" + path),
                               "no object at menuCanvas/" + path);
    }
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }
    // A tap on a button, toggle or other widget, as a finger would.
    void press(const std::string& path) {
        ui::Selectable* widget = at(path).getComponent<ui::Selectable>();
        ASSERT_NE(widget, nullptr) << path << " is not a widget";
        widget->click();
    }
    ui::Toggle& toggleAt(const std::string& path) {
        return testutil::found(at(path).getComponent<ui::Toggle>(), path + " is not a toggle");
    }
    std::string textAt(const std::string& path) {
        return testutil::found(at(path).getComponent<ui::Text>(), path + " has no text").text;
    }

    testutil::GlobalsGuard globals_;  // no mode chosen, the first tab
    engine::Engine engine;
    FakeGameServices* provider = nullptr;

protected:

private:
    std::unique_ptr<services::GameServices> previousProvider_;
};

}  // namespace menutest
