#include "run/triggers/LookAt.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "run/PlayerResource.h"
#include "run/Presentation.h"

void LookAt::lateUpdate() {
    if (run::presentationOff) return;  // only a viewer sees which way it faces
    // The active camera tagged as the main one (the local player's or the viewer's).
    if (engine::GameObject* camera = engine().findWithTag(run::kMainCameraTag))
        transform().setRotation(camera->transform().rotation());
}
