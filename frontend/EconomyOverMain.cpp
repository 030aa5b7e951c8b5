#include "frontend/EconomyOverMain.h"

#include "platform/engine/GameObject.h"

void EconomyOverMain::cover() {
    if (main) main->setActive(false);
    covering_ = true;
}

bool EconomyOverMain::anyUp() const {
    for (const engine::ObjectRef& p : panels)
        if (p && p->activeSelf()) return true;
    for (const engine::ObjectRef& h : holders)
        if (h)
            for (const engine::GameObject* child : h->children())
                if (child->activeSelf()) return true;
    return false;
}

void EconomyOverMain::update() {
    if (!covering_ || anyUp()) return;
    covering_ = false;
    if (main) main->setActive(true);
}
