// The menu driven as a player would, headless: taps on the widgets' screen
// rectangles open the classic list, pick a difficulty tab and a map; the
// course bot plays the map on the real client session (built-in backend on
// loopback, a real store file); the finish screen's "Menu" button brings
// the player back to the same list and tab, with the new record shown.
#include "app/ClientSession.h"
#include "app/headless/BotDriver.h"
#include "app/headless/LiveBot.h"
#include "core/Globals.h"
#include "frontend/menuManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Toggle.h"
#include "tests/common/RunUntil.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <optional>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr char kMap[] = "bhop_brk";  // map 25 of the menu: tab 2
constexpr int kTab = 2;

class MenuPlay : public ::testing::Test {
protected:
    MenuPlay() {
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        for (const char* v : {"AIRSTRAFE_SETTINGS", "AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_PREFS"}) unsetenv(v);
    }
    ~MenuPlay() override {
        session.reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        prefs::installStore(prefs::PreferenceStore::open(""));
    }

    engine::Engine& e() { return session->engine(); }

    // A finger down and up on the middle of the widget, as the window would send it.
    void tap(const std::string& path) {
        engine::GameObject* o = e().find(path);
        ASSERT_NE(o, nullptr) << path << " is not on screen";
        const ui::Rect r = ui::screenRectOf(*o);
        ui::PointerDispatcher fingers(e());
        ASSERT_NE(fingers.dispatch(7, r.center(), ui::PointerPhase::Down), nullptr) << "nothing to press at " << path;
        fingers.dispatch(7, r.center(), ui::PointerPhase::Up);
        e().runFrame(kFrame);
    }

    // Runs frames until `done` or the simulated budget is spent.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        return testutil::runUntil(e(), done, testutil::FrameBudget::simulated(seconds, kFrame));
    }

    bool inScene(const char* name) { return e().scenes().active().name == name && !e().scenes().loadPending(); }

    testutil::TempDir dir_;
    std::optional<app::ClientSession> session;
};

TEST_F(MenuPlay, PickATabAndAMapPlayItAndComeBackToTheSameTab) {
    app::SessionOptions options;
    options.storePath = dir_.file("prefs.sqlite");
    options.dataDir = dir_.file("server");
    session.emplace(options);
    std::string error;
    ASSERT_TRUE(session->open(error)) << error;
    ASSERT_TRUE(e().scenes().loadNow("menu"));
    e().runFrames(3, kFrame);

    tap("menuCanvas/mainmenu_panel/classicButton");
    ASSERT_NE(e().find("menuCanvas/bhopclassic_panel"), nullptr);
    tap("menuCanvas/bhopclassic_panel/tabToggles/tab_" + std::to_string(kTab));
    ASSERT_NE(e().find("menuCanvas/bhopclassic_panel/tab_" + std::to_string(kTab) + "/" + kMap), nullptr);
    EXPECT_EQ(e().find("menuCanvas/bhopclassic_panel/tab_0"), nullptr);  // the other tabs hide

    auto course = headless::loadCourse(kMap, error);
    ASSERT_TRUE(course) << error;
    headless::LiveBot bot(*session, std::move(*course));
    tap("menuCanvas/bhopclassic_panel/tab_" + std::to_string(kTab) + "/" + kMap);
    ASSERT_TRUE(runUntil([&] { return inScene(kMap); }, 5.0));
    EXPECT_TRUE(Globals::isOffline);
    EXPECT_FALSE(Globals::isSpeedrun);
    EXPECT_EQ(Globals::difficulty, kTab);

    ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kMap;
    const float record = prefs::store().getFloat(kMap);
    EXPECT_GT(record, 0.0f) << "a valid finish stores the record";
    ASSERT_TRUE(runUntil([&] { return e().find("finishExitButton") != nullptr; }, 2.0));
    tap("finishExitButton");
    ASSERT_TRUE(runUntil([&] { return inScene("menu"); }, 5.0));
    e().runFrames(2, kFrame);

    EXPECT_NE(e().find("menuCanvas/bhopclassic_panel"), nullptr) << "back on the classic list";
    EXPECT_EQ(e().find("menuCanvas/mainmenu_panel"), nullptr);
    EXPECT_NE(e().find("menuCanvas/bhopclassic_panel/tab_" + std::to_string(kTab)), nullptr);
    engine::GameObject* tabToggle =
        e().findIncludingInactive("menuCanvas/bhopclassic_panel/tabToggles/tab_" + std::to_string(kTab));
    ASSERT_NE(tabToggle, nullptr);
    EXPECT_TRUE(tabToggle->getComponent<ui::Toggle>()->isOn());
    EXPECT_EQ(Globals::difficulty, 0);
    engine::GameObject* shownRecord =
        e().find("menuCanvas/bhopclassic_panel/tab_" + std::to_string(kTab) + "/" + kMap + "/record");
    ASSERT_NE(shownRecord, nullptr);
    EXPECT_NE(shownRecord->getComponent<ui::Text>()->text, "0.00 s");
}

// A downloadable map from the solo list's Downloads tab: the broker fetches
// its bundle from the built-in backend, the map's scene places it and the
// run starts as on any other map.
TEST_F(MenuPlay, ADownloadableMapIsFetchedAndEntered) {
    app::SessionOptions options;
    options.storePath = dir_.file("prefs.sqlite");
    options.dataDir = dir_.file("server");
    session.emplace(options);
    std::string error;
    ASSERT_TRUE(session->open(error)) << error;
    ASSERT_TRUE(e().scenes().loadNow("menu"));
    e().runFrames(3, kFrame);
    tap("menuCanvas/mainmenu_panel/classicButton");
    tap("menuCanvas/bhopclassic_panel/tabToggles/tab_5");
    tap("menuCanvas/bhopclassic_panel/tab_5/bhop_eazy");
    // Real downloads on loopback: wall time, not frames, bounds the wait.
    bool entered = false;
    for (int i = 0; i < 3000 && !entered; ++i) {
        e().runFrame(kFrame);
        entered = inScene("bhop_eazy") && e().find("playa_local") != nullptr;
        if (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(entered) << "the downloadable map did not load";
    EXPECT_TRUE(Globals::isOffline);
    EXPECT_EQ(Globals::difficulty, 5);
}

}  // namespace
