// Runs entered from the menu are recorded and their scores proven: the real
// menu scene driven by taps, the course bot playing the map on the real
// client session, the real server modules on loopback with score proofs
// required and the real `airstrafe` program as their verifier. The score
// reaches the board only with its replay; the replay the server keeps is
// the one the report carried, and it re-simulates to the same finish.
#include "app/ClientSession.h"
#include "app/MenuRunRecorder.h"
#include "app/headless/BotDriver.h"
#include "app/headless/LiveBot.h"
#include "app/headless/ReplayVerifier.h"
#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Toggle.h"
#include "run/replay/BestReplays.h"
#include "run/replay/ReplayCodec.h"
#include "tests/common/FileText.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/common/RunUntil.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;
constexpr char kMap[] = "bhop_first";  // the first map of the classic list's first tab

using testutil::readFile;

class MenuRecording : public ::testing::Test {
protected:
    MenuRecording() {
        server::ModuleOptions proofs;
        proofs.scoreProofs = "required";
        proofs.verifierProgram = AIRSTRAFE_PROGRAM;
        server_.emplace(proofs);
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        for (const char* v : {"AIRSTRAFE_SETTINGS", "AIRSTRAFE_PREFS"}) unsetenv(v);
        // The client points at the test's server as a player would configure it.
        setenv("AIRSTRAFE_CONFIG_URL", server_->url("/").c_str(), 1);
        setenv("AIRSTRAFE_TIME_URL", server_->url("/health").c_str(), 1);
        setenv("AIRSTRAFE_GAME_SERVICES_URL", server_->url("/games/").c_str(), 1);
        core::reloadSettings();
    }
    ~MenuRecording() override {
        runs.reset();
        session.reset();
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_TIME_URL",
                              "AIRSTRAFE_GAME_SERVICES_URL"})
            unsetenv(v);
        core::reloadSettings();
        prefs::installStore(prefs::PreferenceStore::open(""));
    }

    engine::Engine& e() { return session->engine(); }

    // A finger down and up on the middle of the widget, as the window sends it.
    void tap(const std::string& path, bool thenFrame = true) {
        engine::GameObject* o = e().find(path);
        ASSERT_NE(o, nullptr) << path << " is not on screen";
        ui::PointerDispatcher fingers(e());
        const engine::vec2 at = ui::screenRectOf(*o).center();
        ASSERT_NE(fingers.dispatch(9, at, ui::PointerPhase::Down), nullptr) << "nothing to press at " << path;
        fingers.dispatch(9, at, ui::PointerPhase::Up);
        if (thenFrame) e().runFrame(kFrame);
    }

    // Frames until `done` or the simulated budget is spent; `wall` adds a
    // short sleep per frame for waits on the network.
    bool runUntil(const std::function<bool()>& done, double seconds, bool wall = false) {
        testutil::FrameBudget budget = testutil::FrameBudget::simulated(seconds, kFrame);
        if (wall) budget.sleepPerFrame = std::chrono::milliseconds(5);
        return testutil::runUntil(e(), done, budget);
    }
    bool inScene(const char* name) { return e().scenes().active().name == name && !e().scenes().loadPending(); }

    // The game as `airstrafe` opens it, on the menu, with the bot ready for the map.
    void openMenu() {
        app::SessionOptions options;
        options.storePath = dir_.file("prefs.sqlite");
        options.dataDir = dir_.file("server");
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->open(error)) << error;
        runs.emplace(e());
        ASSERT_TRUE(e().scenes().loadNow("menu"));
        e().runFrames(3, kFrame);
        auto course = headless::loadCourse(kMap, error);
        ASSERT_TRUE(course) << error;
        bot.emplace(*session, std::move(*course));
    }

    // From the main page, or from the classic list the menu reopens after a run.
    void enterMapFromMenu() {
        if (e().find("menuCanvas/mainmenu_panel")) tap("menuCanvas/mainmenu_panel/classicButton");
        tap(std::string("menuCanvas/bhopclassic_panel/tab_0/") + kMap);
        ASSERT_TRUE(runUntil([&] { return inScene(kMap); }, 5.0));
        ASSERT_NE(runs->current(), nullptr) << "the run entered from the menu records";
    }

    // The board of the map as the server shows it to anyone.
    json board() {
        httplib::Client http(server_->url(""));
        auto r = http.Get("/games/scores/top?board=" + core::get_MapID(kMap));
        return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
    }

    // Frames go on (the report and its verdict travel in them) until the
    // board holds a score.
    std::int64_t waitForBoardScore() {
        json shown;
        const bool onBoard = runUntil(
            [&] {
                shown = board();
                return shown.is_object() && !shown["scores"].empty();
            },
            60.0, true);
        EXPECT_TRUE(onBoard) << "no score reached the board: " << shown.dump();
        return onBoard ? shown["scores"][0]["score_ms"].get<std::int64_t>() : -1;
    }

    // The replay the server keeps with the board's first entry: the one its report carried.
    std::optional<run::replay::Replay> provenReplay() {
        httplib::Client http(server_->url(""));
        auto r = http.Get("/games/scores/replay?board=" + core::get_MapID(kMap) + "&rank=1");
        if (!r || r->status != 200) return std::nullopt;
        const json body = json::parse(r->body, nullptr, false);
        auto bytes = prefs::base64Decode(body.value("replay", ""));
        if (!bytes) return std::nullopt;
        auto decoded = run::replay::decodeReplay(*bytes);
        if (auto* replay = std::get_if<run::replay::Replay>(&decoded)) return *replay;
        return std::nullopt;
    }

    // Re-simulated as the server's check does, on this test's own thread,
    // once the game has closed (the verifier opens a session of its own).
    headless::Verdict verify(const run::replay::Replay& replay) {
        bot.reset();
        runs.reset();
        session.reset();
        headless::VerifyOptions o;
        o.offline = true;
        o.configText = readFile(server_->configFile());
        return headless::verifyReplay(replay, o);
    }

    testutil::GlobalsGuard globals_;  // as a fresh game starts: no mode chosen, no run going on
    testutil::TempDir dir_;
    std::optional<testutil::TestServer> server_;
    std::optional<app::ClientSession> session;
    std::optional<app::MenuRunRecorder> runs;
    std::optional<headless::LiveBot> bot;
};

TEST_F(MenuRecording, AMapFinishedFromTheMenuIsProvenAndReachesTheBoard) {
    openMenu();
    enterMapFromMenu();
    EXPECT_NE(e().find("splitsHud"), nullptr) << "the splits display comes with a menu run";
    EXPECT_EQ(e().find("ghost"), nullptr) << "no best run yet, no ghost";

    ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kMap;
    const std::int64_t scoreMs = waitForBoardScore();
    const std::optional<run::replay::Replay> kept = run::replay::BestReplays().load(kMap, "classic");
    ASSERT_TRUE(kept) << "the finish is kept as the best replay";
    EXPECT_EQ(static_cast<std::int64_t>(std::trunc(kept->result.time * 1000.0f)), scoreMs);

    // Back to the menu: the recording, the splits display and the ghost end.
    ASSERT_TRUE(runUntil([&] { return e().find("finishExitButton") != nullptr; }, 2.0));
    tap("finishExitButton");
    ASSERT_TRUE(runUntil([&] { return inScene("menu"); }, 5.0));
    e().runFrames(2, kFrame);
    EXPECT_EQ(runs->current(), nullptr);
    EXPECT_EQ(e().find("splitsHud"), nullptr);
    // The same map again races the ghost of the run just made.
    enterMapFromMenu();
    engine::GameObject* ghost = e().find("ghost");
    ASSERT_NE(ghost, nullptr) << "the best run's ghost comes with the next run";
    EXPECT_EQ(ghost->getComponent<run::replay::GhostRunner>()->track.size(), kept->result.track.size());

    const std::optional<run::replay::Replay> proven = provenReplay();
    ASSERT_TRUE(proven) << "the board entry has no replay";
    EXPECT_EQ(proven->map, kMap);
    EXPECT_EQ(proven->mode, "classic");
    EXPECT_EQ(proven->frames.front().seconds, 0.0) << "it opens with the frame that built the scene";
    const headless::Verdict v = verify(*proven);
    EXPECT_TRUE(v.proven()) << v.error.value_or("");
    EXPECT_TRUE(v.finished);
    EXPECT_EQ(v.time, kept->result.time) << "the same finish, to the bit";
}

// Restarted on the HUD a few seconds into the run: the replay still starts
// where the scene was built and holds the abandoned attempt too, which the
// re-simulation plays through to the same finish.
TEST_F(MenuRecording, ARunRestartedOnceBeforeItsFinishIsProvenToo) {
    openMenu();
    enterMapFromMenu();
    ASSERT_TRUE(runUntil([] { return Globals::Time > 2.0f; }, 30.0)) << "the run did not start";
    const std::size_t framesBeforeRestart = runs->current()->recorder().frameCount();
    tap("restartButton", false);
    e().runFrames(2, kFrame);
    EXPECT_LT(Globals::Time, 0.1f) << "the restart put the clock back";

    ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kMap;
    const std::int64_t scoreMs = waitForBoardScore();
    const std::optional<run::replay::Replay> proven = provenReplay();
    ASSERT_TRUE(proven) << "the board entry has no replay";
    // The restart began the recording afresh: the replay holds the last attempt only.
    EXPECT_FALSE(proven->start.fromScene);
    EXPECT_TRUE(proven->start.started);
    EXPECT_LT(proven->frames.size(), static_cast<std::size_t>(proven->result.time / kFrame) + 10)
        << "the replay holds the attempt before the restart as well (" << framesBeforeRestart << " frames)";
    const headless::Verdict v = verify(*proven);
    EXPECT_TRUE(v.proven()) << v.error.value_or("");
    EXPECT_EQ(static_cast<std::int64_t>(std::trunc(v.time * 1000.0f)), scoreMs);
}

}  // namespace

// The finish screen's Next button builds the next map's scene: the
// recording starts again from that build, under the new map's name, and
// its finish re-simulates as well.
TEST_F(MenuRecording, TheNextMapFromTheFinishScreenRecordsFromItsOwnStart) {
    openMenu();
    enterMapFromMenu();
    ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kMap;
    ASSERT_TRUE(runUntil([&] { return e().find("nextButton") != nullptr; }, 2.0));
    constexpr char kNext[] = "bkz_noob";  // the map after bhop_first
    std::string error;
    auto course = headless::loadCourse(kNext, error);
    ASSERT_TRUE(course) << error;
    bot.reset();
    bot.emplace(*session, std::move(*course));
    tap("nextButton");
    ASSERT_TRUE(runUntil([&] { return inScene(kNext); }, 5.0));
    ASSERT_NE(runs->current(), nullptr);
    EXPECT_EQ(runs->current()->recorder().replay().map, kNext);
    ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kNext;
    e().runFrame(kFrame);  // the recorder looks back at the finish
    ASSERT_TRUE(runs->current()->recorder().finishedReplay());
    const run::replay::Replay replay = *runs->current()->recorder().finishedReplay();
    const headless::Verdict v = verify(replay);
    EXPECT_TRUE(v.proven()) << v.error.value_or("");
    EXPECT_EQ(v.time, replay.result.time);
}

// The Speedrun list, with and without its Surf switch: the recording names
// the mode the menu's handler chose, and the re-simulation in that mode
// reaches the same finish. The surf run comes after a finished run left for
// the menu, whose finish must not carry over into it.
TEST_F(MenuRecording, SpeedrunAndSurfRunsFromTheMenuRecordInTheirMode) {
    openMenu();
    std::vector<run::replay::Replay> finished;
    for (const char* mode : {"speedrun", "surf"}) {
        SCOPED_TRACE(mode);
        if (e().find("menuCanvas/mainmenu_panel")) tap("menuCanvas/mainmenu_panel/speedrunButton");
        engine::GameObject* surfSwitch = e().find("menuCanvas/bhopspeed_panel/surfToggle");
        ASSERT_NE(surfSwitch, nullptr) << "not on the Speedrun list";
        ui::Toggle* surf = surfSwitch->getComponent<ui::Toggle>();
        if (surf->isOn() != (std::string(mode) == "surf")) tap("menuCanvas/bhopspeed_panel/surfToggle");
        tap(std::string("menuCanvas/bhopspeed_panel/tab_0/") + kMap);
        ASSERT_TRUE(runUntil([&] { return inScene(kMap); }, 5.0));
        ASSERT_NE(runs->current(), nullptr);
        ASSERT_TRUE(runUntil([] { return Globals::Finish; }, 120.0)) << "the bot did not finish " << kMap;
        e().runFrame(kFrame);  // the recorder looks back at the finish
        ASSERT_TRUE(runs->current()->recorder().finishedReplay());
        finished.push_back(*runs->current()->recorder().finishedReplay());
        EXPECT_EQ(finished.back().mode, mode);
        ASSERT_TRUE(runUntil([&] { return e().find("finishExitButton") != nullptr; }, 2.0));
        tap("finishExitButton");
        ASSERT_TRUE(runUntil([&] { return inScene("menu"); }, 5.0));
        e().runFrames(2, kFrame);
        std::string error;
        auto course = headless::loadCourse(kMap, error);
        bot.reset();  // a fresh bot for the next run
        bot.emplace(*session, std::move(*course));
    }
    for (const run::replay::Replay& replay : finished) {
        const headless::Verdict v = verify(replay);
        EXPECT_TRUE(v.proven()) << replay.mode << ": " << v.error.value_or("");
        EXPECT_EQ(v.time, replay.result.time) << replay.mode;
    }
}
