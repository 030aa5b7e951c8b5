// The viewer's orbit camera: circles its target at `distance`, dragged
// round by one finger (yaw freely, pitch between yMinLimit and yMaxLimit),
// easing its position towards the orbit point. Only the owner's copy moves.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class SpectatorCamera : public engine::Component {
public:
    engine::ObjectRef target;
    float distance = 1.5f;
    int cameraSpeed = 5;
    float xSpeed = 175.0f;
    float ySpeed = 75.0f;
    int yMinLimit = 10;
    int yMaxLimit = 80;
    float minDistance = 0.5f;
    float maxDistance = 1.5f;
    float x = 0.0f;
    float y = 0.0f;

    bool active = false;  // set on the owner's copy

    void start() override;
    void lateUpdate() override;

    // The pitch rule on its own: wrapped into (-360, 360), then clamped.
    static float clampPitch(float pitch, float low, float high);

private:
    engine::Routine takeAngles();
};
