/*
 * Sets the rotation rules once, then leaves the launch scene from the update loop.
 */
#include "frontend/chatOn.h"

#include "core/MapCatalogue.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

void chatOn::start() {
    services::DisplaySettings& d = services::display();
    d.autorotateToPortrait = false;
    d.autorotateToPortraitUpsideDown = false;
    d.autorotateToLandscapeLeft = true;
    d.autorotateToLandscapeRight = true;
    d.autoRotation = true;
}

void chatOn::update() {
    if (loaded_) return;
    // Set before the load, so a further update() cannot request the scene again.
    loaded_ = true;
    engine().scenes().load(core::kAuthScene);
}
