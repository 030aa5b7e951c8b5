/*
 * Adds a small z rotation each frame; a 0.02 s frame turns it by -3 degrees.
 */
#include "run/triggers/fistmerightround.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"

void fistmerightround::update() {
    transform().rotate({0.0f, 0.0f, kDegreesPerSecond * engine().time().deltaTime()});
}

void fistmerightround::ResetRotatiom() {
    transform().setLocalRotation(engine::identityQuat());
}
