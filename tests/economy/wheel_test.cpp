// The prize wheel against a given server time: availability and its
// countdown, the stored "PlayTime", the ten prizes by segment, the free
// spin, the pointer on a gap; and the uptime timer.
#include "tests/economy/EconomyFixture.h"

#include "economy/EconomyRules.h"
#include "economy/PointQuery.h"
#include "economy/RouletteScript.h"
#include "economy/TimerController.h"
#include "platform/services/Services.h"

#include <cstdlib>

using namespace core::keys;
using testutil::EconomyTest;

namespace {

// Berlin is one hour ahead of GMT in December, so this moment reads 21:00 in local time.
constexpr char kNow[] = "Wed, 23 Dec 2026 20:00:00 GMT";

// Opens the wheel panel on a fixed time zone and a server time that the test sets. Tests reach the
// wheel through a raw pointer, which is good only while the panel exists.
class WheelTest : public EconomyTest {
protected:
    void SetUp() override {
        // The stored times are local text with an offset, so the zone is fixed before the base
        // fixture or the wheel can convert one; tzset makes the C library take up the new value.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        EconomyTest::SetUp();
        panels.wheel->openWheel();
        wheel = panels.wheel->lastOpened.get();
        ASSERT_NE(wheel, nullptr);
        // The lambda reads the member at call time, so a test can change serverTime between
        // frames.
        wheel->serverTime = [this] { return serverTime; };
    }
    void TearDown() override {
        EconomyTest::TearDown();
        unsetenv("TZ");
        tzset();
    }
    void frame() { e.runFrame(1.0 / 60.0); }
    std::string caption() { return wheel->spin_waitTime->text; }
    bool spinnable() { return wheel->spin_btn->interactable; }
    // Gives the stored form of a moment relative to kNow; negative offsets lie in the past. kNow
    // has to parse, since the result is dereferenced unchecked.
    static std::string playTimeAt(long long offsetSeconds) {
        return economy::localDateTimeText(*economy::parseHttpDate(kNow) + offsetSeconds);
    }
    // Turns the wheel so the pointer is `degrees` into the wheel's own frame, stopped.
    void stopAt(float degrees) {
        // The angle is cleared first so that the turn starts from zero whatever an earlier call
        // left. Turning the wheel by -degrees puts the fixed pointer at +degrees in the wheel's
        // own frame.
        wheel->wheel_tr->angleDegrees = 0.0f;
        wheel->wheel_tr->turn(-degrees);
        // Rotating with no speed left is the state at the end of a spin, so the next frame looks
        // for the segment under the pointer and pays it without a real spin.
        wheel->isRotate = true;
        wheel->rotationSpeed = 0.0f;
    }

    std::string serverTime = kNow;
    economy::RouletteScript* wheel = nullptr;
};

}  // namespace

TEST_F(WheelTest, WithoutServerTimeTheFirstFrameShowsNoConnection) {
    serverTime = "error";
    frame();
    EXPECT_EQ(caption(), "No connection");
    EXPECT_FALSE(spinnable());
}

TEST_F(WheelTest, AvailableExactlyEightHoursAfterTheLastSpinAndCountsDownAfterASpin) {
    // The boundary itself counts as available: exactly 8 hours have passed, and the frame must
    // show "Spin" rather than "00:00:00".
    prefs::store().setString(kPlayTime, playTimeAt(-8 * 3600));
    frame();
    EXPECT_EQ(caption(), "Spin");
    ASSERT_TRUE(spinnable());

    wheel->spin_btn->click();
    EXPECT_TRUE(wheel->isRotate);
    // The server time, as local date-time text, reading back to the same second.
    const std::string stored = prefs::store().getString(kPlayTime);
    EXPECT_EQ(stored, "2026-12-23T21:00:00+01:00");
    EXPECT_EQ(economy::parseLocalDateTimeText(stored), economy::parseHttpDate(kNow));
    frame();
    // The click stored the current server time and that time does not move here, so the full 8
    // hours remain.
    EXPECT_EQ(caption(), "08:00:00");
    EXPECT_FALSE(spinnable());
    // The panel can't be left while the wheel is turning.
    EXPECT_FALSE(wheel->back_btn->interactable);

    // A PlayTime in the future keeps it locked past the 8 hours.
    prefs::store().setString(kPlayTime, playTimeAt(3600));
    frame();
    // The stored time is one hour ahead, so the wait is 1 + 8 hours.
    EXPECT_EQ(caption(), "09:00:00");
}

TEST_F(WheelTest, EachSegmentPaysItsPrize) {
    struct Prize {
        int bp, knife, gloves;
    };
    // Row i - 1 belongs to "roulette (i)"; the first row is empty because that segment gives
    // another spin instead of a payout.
    const Prize prizes[10] = {{0, 0, 0},   {100, 0, 0}, {0, 1, 0}, {0, 0, 1}, {250, 0, 0},
                              {0, 2, 0},   {0, 0, 2},   {500, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    // A spin one minute ago keeps the wheel locked, so only the free spin can make the button
    // available below.
    prefs::store().setString(kPlayTime, playTimeAt(-60));
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // Balances start again for every segment, so the totals below are those of a single prize.
        testutil::resetEconomyState();
        // Ten segments of 36 degrees, aimed at their middles to stay clear of the gaps: segment 1
        // is at 18, segment 3 at 90, segment 10 at 342.
        stopAt(36.0f * static_cast<float>(i - 1) + 18.0f);
        // Locked by hand, as during a spin, so that finding it enabled afterwards shows that the
        // payout released it.
        wheel->back_btn->interactable = false;
        frame();
        EXPECT_FALSE(wheel->isRotate);
        EXPECT_EQ(wheel->lastPrize, "roulette (" + std::to_string(i) + ")");
        const Prize& p = prizes[i - 1];
        EXPECT_EQ(Globals::points, p.bp);
        EXPECT_EQ(Globals::CasesI_count, p.knife);
        EXPECT_EQ(Globals::CasesIII_count, p.gloves);
        EXPECT_EQ(prefs::store().getInt(kBpoints), p.bp);
        EXPECT_EQ(textOf(panels.bpText), std::to_string(p.bp) + " BP");
        EXPECT_TRUE(wheel->back_btn->interactable);
        if (i == 1) {
            // The free spin: available again at once, "PlayTime" 8 hours back.
            EXPECT_TRUE(spinnable());
            EXPECT_EQ(caption(), "Spin");
            EXPECT_EQ(economy::parseLocalDateTimeText(prefs::store().getString(kPlayTime)),
                      *economy::parseHttpDate(kNow) - 8 * 3600);
            frame();
            EXPECT_EQ(caption(), "Spin");
            // The free spin moved the stored time 8 hours back; without this the remaining
            // segments would find the wheel unlocked.
            prefs::store().setString(kPlayTime, playTimeAt(-60));
        } else {
            EXPECT_FALSE(spinnable());
        }
    }
}

TEST_F(WheelTest, FreeSpinWithoutServerTimeDisablesTheButton) {
    // 18 degrees is the middle of segment 1, the free spin. Its new availability depends on the
    // server time, which is lost before the frame that pays it.
    stopAt(18.0f);
    serverTime = "error";
    frame();
    EXPECT_EQ(wheel->lastPrize, "roulette (1)");
    EXPECT_EQ(caption(), "No connection");
    EXPECT_FALSE(spinnable());
}

TEST_F(WheelTest, PointerOnAGapTurnsTheWheelOnUntilASegmentIsUnderIt) {
    stopAt(0.2f);  // between "roulette (10)" and "roulette (1)"
    frame();
    EXPECT_TRUE(wheel->isRotate);
    EXPECT_FLOAT_EQ(wheel->rotationSpeed, economy::kGapBoost);
    EXPECT_TRUE(wheel->lastPrize.empty());
    // The limit ends the loop if the wheel never reaches a segment, so the test fails instead of
    // hanging.
    for (int i = 0; i < 200 && wheel->isRotate; ++i) frame();
    EXPECT_FALSE(wheel->isRotate);
    EXPECT_FALSE(wheel->lastPrize.empty());
}

TEST_F(WheelTest, AFullSpinStopsOnASegmentAndPaysOnce) {
    frame();
    ASSERT_TRUE(spinnable());
    wheel->startSpin();
    int frames = 0;
    // 3000 frames are 50 simulated seconds, a bound that turns an endless spin into a failure.
    while (wheel->isRotate && frames < 3000) {
        frame();
        ++frames;
    }
    EXPECT_FALSE(wheel->isRotate);
    EXPECT_GT(frames, 150);  // about 317 frames on average from 3333 degrees per second
    EXPECT_FALSE(economy::wheelPrize(wheel->lastPrize).empty());
    EXPECT_TRUE(wheel->back_btn->interactable);
    // The `wheel` pointer can't tell whether its panel still exists, so a reference that reads
    // empty after destruction is taken before the close button is pressed.
    engine::ObjectRef panel(&wheel->gameObject());
    wheel->back_btn->click();
    frame();
    EXPECT_FALSE(panel);
}

TEST(TimerController, MeasuresUptimeSinceTheMarkAndCopesWithARestart) {
    prefs::installStore(prefs::PreferenceStore::open(""));
    engine::Engine e;
    auto& timer = e.createObject("TimerController").addComponent<economy::TimerController>();
    std::int32_t now = 1000;
    // The clock reads the local variable by reference, so assigning `now` moves the uptime.
    timer.uptime = [&now] { return now; };
    // With no mark stored there is nothing to measure from, and the update reports false.
    EXPECT_FALSE(timer.UpdateTimer());
    timer.SetLastTime();
    EXPECT_EQ(prefs::store().getInt(kLastSTime), 1000);
    now = 5000;
    EXPECT_TRUE(timer.UpdateTimer());
    EXPECT_EQ(timer.GetTimerValue(), 4000);
    now = 300;  // the device restarted
    EXPECT_TRUE(timer.UpdateTimer());
    // An uptime of 300 is below the mark of 1000, so the difference would be -700; the uptime
    // since the restart is the value instead.
    EXPECT_EQ(timer.GetTimerValue(), 300);
    timer.DeleteLastTime();
    EXPECT_FALSE(prefs::store().hasKey(kLastSTime));
    EXPECT_FALSE(timer.UpdateTimer());
    // The timer's object is marked to survive scene loads.
    EXPECT_TRUE(timer.gameObject().carriedOver());
}

TEST_F(WheelTest, ASpinTicksAsSegmentsPassThePointer) {
    auto log = std::make_unique<services::LogAudio>();
    // The raw pointer is taken before ownership moves to the audio service, so the played clips
    // can still be read.
    services::LogAudio* audio = log.get();
    services::setAudio(std::move(log));
    frame();
    wheel->startSpin();
    for (int frames = 0; wheel->isRotate && frames < 3000; ++frames) frame();
    int ticks = 0;
    // The comparison adds 1 for a tick and 0 for another clip; the equality below then shows that
    // the spin played nothing else.
    for (const auto& p : audio->played) ticks += p.clip == services::clips::kWheelTick;
    EXPECT_GT(ticks, 20);  // many turns over ten segments; at most one tick a frame
    EXPECT_EQ(ticks, static_cast<int>(audio->played.size()));
    services::setAudio(nullptr);
}
