#include "app/OnlineJoin.h"

#include "frontend/menuManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "run/PlayerResource.h"

#include <memory>

namespace app {

namespace {

// Depth-first search below `root`, which isn't tested itself. An object with the right name but no
// Button is passed over, though its children are still searched.
engine::GameObject* descendant(engine::GameObject& root, const std::string& name) {
    for (engine::GameObject* child : root.children()) {
        if (child->name() == name && child->getComponent<ui::Button>()) return child;
        if (engine::GameObject* deeper = descendant(*child, name)) return deeper;
    }
    return nullptr;
}

// Accepts null, so callers can pass a lookup's result unchecked and get the same error text for a
// missing button as for a disabled one.
bool click(engine::GameObject* o, const std::string& what, std::string& error) {
    ui::Button* b = o ? o->getComponent<ui::Button>() : nullptr;
    if (!b || !b->interactable) {
        error = "--join: cannot press " + what;
        return false;
    }
    b->click();
    return true;
}

bool joinRace(engine::Engine& e, const JoinOptions& o, std::string& error) {
    if (!click(e.find("menuCanvas/mainmenu_panel/raceButton"), "the races button", error)) return false;
    auto* menu = e.findObjectOfType<menuManager>(true);
    ui::InputField* name = menu ? menu->createroom_NameField.get() : nullptr;
    if (!name) {
        error = "--join: the races page has no room name field";
        return false;
    }
    // "New classic race" sets the race mode and opens the creation panel;
    // its map arrows step through the maps, which SelectRaceMap stands for.
    if (!click(e.find("menuCanvas/race_panel/newClassicRace"), "\"New classic race\"", error)) return false;
    // Map, title and validation come before the press, so click() judges the create button in the
    // state they leave it in.
    menu->SelectRaceMap(o.map);
    name->setText(o.title);
    menu->ValidateRoomName();
    ui::Button* create = menu->createRoomButton.get();
    return click(create ? &create->gameObject() : nullptr, "create for the race \"" + o.title + "\"", error);
}

// Once the local player stands in the map, its "Watch" control: the switch to the viewer role.
void watchOnceInMap(engine::Engine& e) {
    // The poller outlives this call, so its counter and flag live on the heap, shared by any
    // copies of the lambda.
    auto frames = std::make_shared<int>(0);
    auto done = std::make_shared<bool>(false);
    e.addPoller([&e, frames, done] {
        if (*done) return;
        engine::GameObject* button = e.find("gameCanvas/changeModeButton");
        if (!e.find(run::kLocalPlayerName) || !button) return;
        // Counts only polls that find both the player and the button: the first 29 return here and
        // the 30th goes on.
        if (++*frames < 30) return;  // the HUD has been handed over
        if (auto* b = button->getComponent<ui::Button>(); b && b->interactable) b->click();
        engine::log::info("window: switched to watching");
        *done = true;
    });
}

// Once the lobby lists the race titled `title`, a tap on its row (a locked
// one opens the password prompt).
void tapRaceRow(engine::Engine& e, const std::string& title) {
    auto done = std::make_shared<bool>(false);
    e.addPoller([&e, title, done] {
        if (*done) return;
        engine::GameObject* panel = e.find("menuCanvas/race_panel/race_panel");
        if (!panel) return;
        for (engine::GameObject* slot : panel->children()) {
            engine::GameObject* mapinf = slot->activeSelf() ? slot->findChild("mapinf") : nullptr;
            if (!mapinf || mapinf->children().empty()) continue;
            auto* text = mapinf->children()[0]->getComponent<ui::Text>();
            auto* button = slot->getComponent<ui::Button>();
            if (!text || text->text != title || !button) continue;
            button->click();
            engine::log::info("window: tapped the race \"" + title + "\"");
            *done = true;
            return;
        }
    });
}

}  // namespace

const std::vector<std::string>& joinRoles() {
    static const std::vector<std::string> roles = {"race", "host", "viewer", "races", "locked"};
    return roles;
}

bool joinOnline(engine::Engine& e, const JoinOptions& o, std::string& error) {
    if (o.role == "race") return joinRace(e, o, error);
    if (o.role == "races" || o.role == "locked") {
        // The races page, and for "locked" the row of the race titled --room.
        if (!click(e.find("menuCanvas/mainmenu_panel/raceButton"), "the races button", error)) return false;
        if (o.role == "locked") tapRaceRow(e, o.title);
        return true;
    }
    if (!click(e.find("menuCanvas/mainmenu_panel/onlineClassicButton"), "the online button", error)) return false;
    engine::GameObject* list = e.find("menuCanvas/bhopHost_panel");
    if (!click(list ? descendant(*list, o.map) : nullptr, "the online map \"" + o.map + "\"", error)) return false;
    if (o.role == "viewer") watchOnceInMap(e);
    return true;
}

}  // namespace app
