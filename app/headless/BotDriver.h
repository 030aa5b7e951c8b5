// The course bot's thumbs: turns each frame's decision into presses and
// taps on the player screen. Shared by the headless runner and by a bot
// playing in the window (LiveBot.h).
#pragma once

#include "app/bot/Bot.h"
#include "app/bot/CoursePath.h"

#include <memory>
#include <optional>
#include <string>

class BHopController;
namespace physics {
class PhysicsWorld;
}

namespace headless {

class TouchControls;

// The waypoints of a map in the default maps folder; empty with `error`
// set when the file cannot be read or has no waypoints. The scene builder
// keeps none, so the bot reads the map file itself.
std::optional<bot::CoursePath> loadCourse(const std::string& map, std::string& error);

class BotDriver {
public:
    BotDriver(bot::CoursePath course, TouchControls& touch);
    ~BotDriver();

    // One decision for the frame about to run (`dt`: its unscaled time).
    // The bot itself starts on the first call.
    void act(const BHopController& player, physics::PhysicsWorld& world, float dt);

    int restarts() const { return bot_ ? bot_->restarts() : 0; }

private:
    bot::CoursePath course_;
    TouchControls& touch_;
    std::unique_ptr<bot::Bot> bot_;
};

}  // namespace headless
