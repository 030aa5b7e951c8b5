#include "app/headless/LiveBot.h"

#include "app/ClientSession.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"

namespace headless {

namespace {
// Frames between the local player appearing and the first press: the run
// set-up clears the touch counters (as in the headless runner).
constexpr int kHandOverFrames = 2;
}  // namespace

LiveBot::LiveBot(app::ClientSession& session, bot::CoursePath course)
    : session_(session), touch_(session.engine(), session.input()), driver_(std::move(course), touch_) {
    session_.setBeforeInput([this] { beforeInput(); });
}

LiveBot::~LiveBot() {
    session_.setBeforeInput(nullptr);
    touch_.attach(nullptr);
}

void LiveBot::beforeInput() {
    engine::Engine& e = session_.engine();
    engine::GameObject* o = e.find(run::kLocalPlayerName);
    BHopController* b = o ? o->getComponent<BHopController>() : nullptr;
    touch_.attach(b);
    if (b && readyFrame_ < 0) readyFrame_ = frame_ + kHandOverFrames;
    if (b && frame_ >= readyFrame_) {
        if (physics::PhysicsWorld* world = physics::PhysicsWorld::of(e))
            driver_.act(*b, *world, e.time().unscaledDeltaTime());
    }
    ++frame_;
}

}  // namespace headless
