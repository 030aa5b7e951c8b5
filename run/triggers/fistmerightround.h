// Kept name: see docs/NAMES.md.
// A spinner for UI elements: turns clockwise about the viewing axis at 150
// degrees per second of scaled time (so it stands still while paused).
#pragma once

#include "platform/engine/Component.h"

class fistmerightround : public engine::Component {
public:
    static constexpr float kDegreesPerSecond = -150.0f;  // clockwise

    void update() override;
    void ResetRotatiom();  // back to no rotation (for scene actions)
};
