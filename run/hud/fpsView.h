// Kept name: see docs/NAMES.md.
// The frame counter: measures the frame rate every frame and shows it once
// per second of scaled time, so the display freezes while the game is paused.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>

class fpsView : public engine::Component {
public:
    static constexpr double kDisplayInterval = 1.0;  // scaled seconds

    engine::ObjectRef fpsText;
    std::string pauseChanged = "fps_background";  // the parent's picture
    int framesps = 0;  // kept spelling

    void start() override;
    void update() override;

private:
    engine::Routine display();
};
