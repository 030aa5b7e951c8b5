// Kept name: see docs/NAMES.md.
// The device's back key (Escape on a desktop) in the menu: closes the
// topmost open page or dialog and shows what lies beneath it; on the main
// page it leaves the game, as the back key of a phone does.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <functional>
#include <utility>
#include <vector>

class menuManager;

class menuBackKey : public engine::Component {
public:
    engine::Ref<menuManager> menu;
    // (page, what to show when it closes), topmost first.
    std::vector<std::pair<engine::ObjectRef, engine::ObjectRef>> pages;
    // Asked before the pages: closes a popup made at run time (a case
    // opening, the wheel) and returns true, or returns false for none.
    std::function<bool()> popups;

    void update() override;
    // What the key does; a test presses it like the key would.
    void back();
};
