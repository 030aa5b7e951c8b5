#include "run/replay/FreshAttempt.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "run/BHopController.h"
#include "run/PlayerResource.h"
#include "run/gameManager.h"

namespace run::replay {

namespace {

AttemptMarks& marks() {
    static AttemptMarks m;
    return m;
}

BHopController* setUpPlayer(engine::Engine& engine) {
    engine::GameObject* o = engine.find(run::kLocalPlayerName);
    BHopController* b = o ? o->getComponent<BHopController>() : nullptr;
    return b && b->isLocal && b->runLifecycle && b->isSetUp() ? b : nullptr;
}

}  // namespace

const AttemptMarks& attemptMarks() { return marks(); }
void markHandOver() { ++marks().handOvers; }
void markRestart() { ++marks().restarts; }
void markCarried(int checkpoint, float clock) {
    ++marks().carried;
    marks().carriedCheckpoint = checkpoint;
    marks().carriedClock = clock;
}
void markRaceStart() { ++marks().raceStarts; }

bool attemptCanBegin(engine::Engine& engine) {
    const gameManager* manager = engine.findObjectOfType<gameManager>();
    return setUpPlayer(engine) && manager && manager->isSet;
}

std::optional<AttemptStart> attemptNow(engine::Engine& engine) {
    const BHopController* b = setUpPlayer(engine);
    if (!b) return std::nullopt;
    AttemptStart s;
    s.fromScene = false;
    s.started = b->isStarted;
    s.cameraPitch = b->baseAngle;
    s.gyroCalibration = b->initQuat;
    s.touches = b->touches;
    s.lastTouchId = b->lastTouchId;
    s.leftBtn = b->leftBtn;
    s.rightBtn = b->rightBtn;
    s.isJumping = b->isJumping;
    return s;
}

bool beginAttempt(engine::Engine& engine, const AttemptStart& start) {
    BHopController* b = setUpPlayer(engine);
    gameManager* manager = engine.findObjectOfType<gameManager>();
    if (!b || !manager || !manager->isSet) return false;
    if (!manager->beginFreshAttempt(start.resumedCheckpoint, start.resumedClock)) return false;
    b->baseAngle = start.cameraPitch;
    b->initQuat = start.gyroCalibration;
    b->touches = start.touches;
    b->lastTouchId = start.lastTouchId;
    b->leftBtn = start.leftBtn;
    b->rightBtn = start.rightBtn;
    b->isJumping = start.isJumping;
    b->beginFreshAttempt(start.started);
    return true;
}

}  // namespace run::replay
