/*
 * Stores the whole-number inverse of each frame's delta time while a routine copies the latest
 * value to the text; a zero delta skips the division, so the last number stays.
 */
#include "run/hud/fpsView.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"

void fpsView::start() {
    if (engine::GameObject* parent = gameObject().parent())
        if (auto* image = parent->getComponent<ui::Image>()) image->sprite = pauseChanged;
    startRoutine(display());
}

void fpsView::update() {
    const float dt = engine().time().deltaTime();
    if (dt > 0.0f) framesps = static_cast<int>(1.0f / dt);
}

engine::Routine fpsView::display() {
    for (;;) {
        if (auto* o = fpsText.get())
            if (auto* t = o->getComponent<ui::Text>()) t->text = std::to_string(framesps);
        co_await engine::WaitSeconds{kDisplayInterval};
    }
}
