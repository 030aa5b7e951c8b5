// A real engine, physics world and scripted input with the real player on a
// floor, for driving BHopController through its real handlers.
#pragma once

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "run/BHopController.h"
#include "run/PlayerRig.h"
#include "run/tpHandler.h"
#include "tests/common/Found.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/common/RunUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace runtest {

// Builds a bare world around one player and advances it in fixed steps of a sixtieth of a second.
// A test constructs RunWorld with a mode, calls spawn to get a controller that is ready to run,
// then alternates button presses with frames or runUntil and reads the position back. The mode
// travels through process-wide flags, which Modes sets before the engine exists and clears after
// it is gone. The helpers that touch the player dereference bhop, so spawn has to come first.
enum class Mode { Classic, Speedrun, Surf };

inline constexpr double kFrame = 1.0 / 60.0;

// Declared first so it outlives everything else.
struct Modes {
    testutil::GlobalsGuard globals;

    explicit Modes(Mode m) {
        Globals::isSpeedrun = m != Mode::Classic;
        Globals::isSurfMode = m == Mode::Surf;
        prefs::installStore(prefs::PreferenceStore::open(""));
        input::get().reset();
    }
    ~Modes() { input::get().reset(); }
};

struct RunWorld {
    // Members are built in this order and destroyed in reverse: physics and poller hold on to
    // engine, so they must come after it, and poller also needs input.
    Modes modes;
    engine::Engine engine;
    physics::PhysicsWorld physics{engine};
    input::ScriptedInput input;
    input::InputPoller poller{engine, input};
    BHopController* bhop = nullptr;

    explicit RunWorld(Mode mode, const std::string& scheme = "buttons", bool withFloor = true) : modes(mode) {
        auto& store = prefs::store();
        store.setFloat("sensitivity", 3.0f);
        store.setFloat("fieldofview", 60.0f);
        store.setFloat("cameratilt", 30.0f);
        store.setInt("useSwipe", 1);
        // A scheme other than "buttons" or "joystick" leaves both settings at 0.
        store.setInt("useButtons", scheme == "buttons" ? 1 : 0);
        store.setInt("useJoystick", scheme == "joystick" ? 1 : 0);
        // Centre -0.5 with height 1 puts the top of the floor at y = 0, the height spawn's default
        // position relies on.
        if (withFloor) box({0, -0.5f, 0}, {400, 1, 400});
    }

    engine::GameObject& box(engine::vec3 center, engine::vec3 size, const std::string& tag = "Untagged",
                            engine::vec3 euler = engine::vec3(0.0f)) {
        engine::GameObject& o = engine.createObject(tag);
        o.setTag(tag);
        o.transform().setPositionAndRotation(center, engine::fromEuler(euler));
        o.addComponent<physics::BoxCollider>().setSize(size);
        return o;
    }

    // The player standing on the floor (capsule centre 1 + skin above y = 0),
    // set up for the run, facing +z.
    BHopController& spawn(engine::vec3 at = {0, 1.08f, 0}, float yaw = 0.0f) {
        run::PlayerRigOptions o;
        o.position = at;
        o.yawDegrees = yaw;
        bhop = &run::buildPlayer(engine, o);
        // A frame of zero length starts the components without moving the simulation on, so the
        // setup below works on a started controller still at its spawn point.
        engine.runFrame(0.0);  // starts the controller
        bhop->isSpeedrun = Globals::isSpeedrun;
        bhop->setupControls();
        bhop->speed = bhop->defSpeed;
        return *bhop;
    }

    engine::GameObject& player() { return bhop->gameObject(); }
    engine::vec3 pos() { return player().transform().position(); }
    physics::CharacterController& cc() {
        return testutil::found(player().getComponent<physics::CharacterController>(),
                               "the player has no CharacterController");
    }

    void frames(int n) { engine.runFrames(n, kFrame); }
    // Runs frames until pred holds (true) or the limit passes (false).
    bool runUntil(const std::function<bool()>& pred, int limit = 600) {
        return testutil::runFrameThenUntil(engine, pred, testutil::FrameBudget::frameCount(limit, kFrame));
    }

    void pressRight() {
        // Repeats the calls of a finger landing on the right button, with side number 2 where
        // pressLeft passes 1. Nothing here releases the button.
        bhop->AddTouch();
        bhop->lastTouch(2);
        bhop->rightStrafeOn();
    }
    void pressLeft() {
        bhop->AddTouch();
        bhop->lastTouch(1);
        bhop->leftStrafeOn();
    }
};

}  // namespace runtest
