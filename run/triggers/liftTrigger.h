// Kept name: see docs/NAMES.md.
// A vertical lift zone: inside it the local player's jump arc turns upward.
// The local player is looked up once, 10 s of scaled time after the lift
// starts; a lift whose search found nobody stays inert for the visit.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class BHopController;

class liftTrigger : public engine::Component {
public:
    static constexpr double kSearchDelay = 10.0;  // scaled seconds
    static constexpr float kLiftGravity = -1.0f;  // rises at 1 unit/s² inside
    static constexpr float kClassicGravity = 15.0f;
    static constexpr float kSpeedrunGravity = 12.0f;

    engine::Ref<BHopController> player;

    void start() override;
    void onTriggerEnter(engine::GameObject& other) override;
    void onTriggerExit(engine::GameObject& other) override;

private:
    engine::Routine findPlayer();
    bool isBoundPlayer(engine::GameObject& other) const;
};
