/*
 * Connects the course bot to the on-screen controls. loadCourse turns a map's waypoints into a
 * path, and act asks the bot for one decision per call and plays it as taps or held strafe
 * buttons. The bot is created on the first act call because it needs the physics world, which the
 * constructor is not given.
 */
#include "app/headless/BotDriver.h"

#include "app/headless/TouchControls.h"
#include "scenes/MapLoader.h"
#include "scenes/SceneRegistry.h"

namespace headless {

namespace {

// A steer that is neither Left nor Right ends with both sides released.
void steer(bot::Steer s, TouchControls& touch) {
    // Release before pressing, as one thumb leaves a button for the other.
    if (s != bot::Steer::Left) touch.release(Side::Left);
    if (s != bot::Steer::Right) touch.release(Side::Right);
    if (s == bot::Steer::Left) touch.press(Side::Left);
    if (s == bot::Steer::Right) touch.press(Side::Right);
}

}  // namespace

std::optional<bot::CoursePath> loadCourse(const std::string& map, std::string& error) {
    scenes::MapLoadResult loaded = scenes::loadMapFile(scenes::defaultMapsDir() + "/" + map + ".json");
    if (!loaded.ok()) {
        error = loaded.error;
        return std::nullopt;
    }
    bot::CoursePath course(loaded.map->waypoints);
    if (course.empty()) {
        error = "map \"" + map + "\" has no waypoints for the bot";
        return std::nullopt;
    }
    return course;
}

BotDriver::BotDriver(bot::CoursePath course, TouchControls& touch)
    : course_(std::move(course)), touch_(touch) {}

BotDriver::~BotDriver() = default;

void BotDriver::act(const BHopController& player, physics::PhysicsWorld& world, float dt) {
    if (!bot_) bot_ = std::make_unique<bot::Bot>(course_, world);
    const bot::BotAction act = bot_->decide(player, dt);
    if (act.tapRespawn) touch_.tap("respButton");
    // A restart lets go of the held buttons first and skips steering for this call; the next
    // decision presses again.
    if (act.tapRestart) {
        touch_.releaseAll();
        touch_.tap("restartButton");
    } else {
        steer(act.steer, touch_);
    }
}

}  // namespace headless
