/*
 * Each helper makes one engine call: a quit when the back key goes down, a destroy at start, or an
 * active-state query.
 */
#include "run/hud/ScreenHelpers.h"

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"

void QuitOnEscapeOrBack::update() {
    if (input::get().backKeyDown()) engine().requestQuit();
}

void DeleteOnStart::start() {
    engine().destroy(gameObject());
}

bool IgnoreUiRaycastWhenInactive::acceptsPointer() const {
    return gameObject().activeInHierarchy();
}
