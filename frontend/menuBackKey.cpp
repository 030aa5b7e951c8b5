#include "frontend/menuBackKey.h"

#include "frontend/menuManager.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

void menuBackKey::update() {
    if (input::get().backKeyDown()) back();
}

void menuBackKey::back() {
    if (popups && popups()) return;
    for (auto& [page, beneath] : pages) {
        engine::GameObject* p = page.get();
        if (!p || !p->activeSelf()) continue;
        p->setActive(false);
        if (engine::GameObject* b = beneath.get()) b->setActive(true);
        return;
    }
    if (menuManager* m = menu.get()) m->gameExit();
}
