#include "multiplayer/RoomScreens.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "multiplayer/RoomModel.h"
#include "multiplayer/multiplayerManager.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Rect.h"
#include "platform/ui/WidgetFactory.h"

namespace multiplayer {
namespace {

using ui::Placement;

ui::InputField& makeInput(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                          int limit, bool password) {
    engine::GameObject& o = ui::makePanel(e, name, parent, at, ui::colors::dim);
    auto& field = o.addComponent<ui::InputField>();
    field.characterLimit = limit;
    field.isPassword = password;
    return field;
}

const ui::Text* textOf(const engine::GameObject* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<ui::Text>()) return t;
    for (const engine::GameObject* c : o->children())
        if (auto* t = textOf(c)) return t;
    return nullptr;
}

std::string textIn(const engine::GameObject* o) {
    const ui::Text* t = textOf(o);
    return t ? t->text : std::string();
}

const engine::GameObject* childAt(const engine::GameObject* o, std::size_t i) {
    return o && i < o->children().size() ? o->children()[i] : nullptr;
}

// Race title and password lengths: what fits the race slot.
constexpr int kTitleLimit = 24;
constexpr int kPasswordLimit = 16;

}  // namespace

void registerSlotResources(engine::Engine& e) {
    if (!e.hasResource(multiplayerManager::kRaceSlotResource)) {
        e.registerResource(multiplayerManager::kRaceSlotResource, [&e](engine::GameObject& root) {
            root.setName("race_slot");
            // A row of the race list: the lobby places it; a tap joins.
            root.addComponent<ui::RectTransform>().place({0.5f, 0.0f}, {}, {1300.0f, 100.0f});
            root.addComponent<ui::Image>().color = ui::Color{0.16f, 0.2f, 0.3f, 0.95f};
            root.addComponent<ui::Button>().onClick.addListener([&root] {
                if (raceSlotTapped()) raceSlotTapped()(root);
            });
            auto& mapinf = ui::makeRect(e, "mapinf", root, Placement::at({0.3f, 0.5f}, {}, {500, 100}));
            auto& title = ui::makeText(e, "title", mapinf, Placement::at({0.5f, 0.7f}, {}, {500, 50}), "");
            title.getComponent<ui::Text>()->setEnabled(false);  // holds the real title; the masked one shows
            ui::makeText(e, "shown", title, Placement::fill(), "");
            auto& mode = ui::makeRect(e, "mode", mapinf, Placement::at({0.5f, 0.2f}, {}, {500, 40}));
            ui::makeText(e, "Text", mode, Placement::fill(), "", 28.0f);
            ui::makeText(e, "roommap", root, Placement::at({0.6f, 0.5f}, {}, {200, 40}), "", 24.0f);
            auto& image = ui::makeRect(e, "image", root, Placement::at({0.05f, 0.5f}, {}, {90, 90}));
            image.addComponent<ui::Image>();
            auto& password = ui::makeRect(e, "password", root, Placement::at({0.8f, 0.5f}, {}, {60, 60}));
            ui::makeText(e, "Text", password, Placement::fill(), "");
            ui::makeText(e, "playercount", root, Placement::at({0.9f, 0.5f}, {}, {200, 40}), "", 28.0f);
        });
    }
    if (!e.hasResource(multiplayerManager::kRoomSlotResource)) {
        e.registerResource(multiplayerManager::kRoomSlotResource, [&e](engine::GameObject& root) {
            ui::makeText(e, "room_name", root, Placement::at({0.3f, 0.5f}, {}, {400, 50}), "");
            ui::makeText(e, "room_play", root, Placement::at({0.6f, 0.5f}, {}, {150, 50}), "");
            ui::makeText(e, "room_map", root, Placement::at({0.8f, 0.5f}, {}, {300, 50}), "", 24.0f);
            auto& image = ui::makeRect(e, "Image", root, Placement::at({0.05f, 0.5f}, {}, {90, 90}));
            image.addComponent<ui::Image>();
            // The whole row is the button that chooses the room.
            root.addComponent<ui::RectTransform>().place({0.5f, 0.0f}, {}, {1500, 100});
            root.addComponent<ui::Image>().color = ui::Color{0.15f, 0.15f, 0.2f, 0.8f};
            auto& connect = root.addComponent<spectatorConnect>();
            root.addComponent<ui::Button>().onClick.addListener([ref = engine::Ref<spectatorConnect>(&connect)] {
                if (ref) ref->setTargetConnect();
            });
        });
    }
}

RoomScreens buildRoomScreens(engine::Engine& e, engine::GameObject& canvas) {
    registerSlotResources(e);
    RoomScreens s;

    engine::GameObject& create = ui::makePanel(e, "createRoomPanel", canvas, Placement::at({0.5f, 0.5f}, {}, {900, 600}));
    ui::makeText(e, "caption", create, Placement::at({0.5f, 0.1f}, {}, {800, 60}), "Create a race");
    s.createroom_NameField = &makeInput(e, "createroom_NameField", create, Placement::at({0.5f, 0.35f}, {}, {700, 80}),
                                        kTitleLimit, false);
    s.createroom_PassField = &makeInput(e, "createroom_PassField", create, Placement::at({0.5f, 0.55f}, {}, {700, 80}),
                                        kPasswordLimit, true);
    s.createRoomButton =
        ui::makeButton(e, "createRoomButton", create, Placement::at({0.5f, 0.85f}, {}, {400, 90}), "Create").getComponent<ui::Button>();
    s.createRoomButton->interactable = false;  // an empty name is refused
    ui::makeButton(e, "closeButton", create, Placement::at({1.0f, 0.0f}, {-50.0f, 50.0f}, {80.0f, 80.0f}), "X")
        .getComponent<ui::Button>()
        ->onClick.addListener([&create] { create.setActive(false); });
    create.setActive(false);
    s.createRoomPanel = &create;

    // pass_win: child 0 caption; child 1 > child 0 > child 0 the room name field.
    engine::GameObject& prompt = ui::makePanel(e, "pass_win", canvas, Placement::at({0.5f, 0.5f}, {}, {900, 500}));
    ui::makeText(e, "caption", prompt, Placement::at({0.5f, 0.1f}, {}, {800, 60}), "Password");
    auto& nameBox = ui::makeRect(e, "room", prompt, Placement::at({0.5f, 0.3f}, {}, {700, 80}));
    auto& nameRow = ui::makeRect(e, "row", nameBox, Placement::fill());
    makeInput(e, "roomname", nameRow, Placement::fill(), 0, false).interactable = false;
    s.enteredpas = &makeInput(e, "enteredpas", prompt, Placement::at({0.5f, 0.55f}, {}, {700, 80}), kPasswordLimit, true);
    s.joinRoomButton =
        ui::makeButton(e, "joinRoomButton", prompt, Placement::at({0.5f, 0.85f}, {}, {400, 90}), "Join").getComponent<ui::Button>();
    s.joinRoomButton->interactable = false;
    ui::makeButton(e, "closeButton", prompt, Placement::at({1.0f, 0.0f}, {-50.0f, 50.0f}, {80.0f, 80.0f}), "X")
        .getComponent<ui::Button>()
        ->onClick.addListener([&prompt] { prompt.setActive(false); });
    prompt.setActive(false);
    s.pass_win = &prompt;

    engine::GameObject& races = ui::makeRect(e, "race_panel", canvas, Placement::at({0.5f, 0.55f}, {}, {1400, 800}));
    ui::makeText(e, "header", races, Placement::at({0.5f, 0.05f}, {}, {1200, 60}), "Races");
    s.race_panel = &races;
    s.race_notrooms = &ui::makeText(e, "race_notrooms", canvas, Placement::at({0.5f, 0.5f}, {}, {800, 60}), "No races yet");
    s.race_notrooms->setActive(false);
    return s;
}

std::function<void(engine::GameObject& slot)>& raceSlotTapped() {
    static std::function<void(engine::GameObject&)> tapped;
    return tapped;
}

bool roomNameAcceptable(const std::string& title, const std::string& titleConstraints) {
    return titleAllowed(title, titleConstraints);
}

std::string createRace(const std::string& title, const std::string& password, const std::string& roomMap, int roomMode) {
    Globals::raceRoomName = std::string(kRaceRoomPrefix) + title;
    Globals::racePass = password;
    Globals::raceMap = roomMode == 0 ? roomMap : core::replace_MapID(roomMap);
    Globals::raceresettime = -1.0f;
    return roomMap;
}

RaceChoice readRaceSlot(const engine::GameObject& slot) {
    RaceChoice c;
    const engine::GameObject* mapinf = slot.findChild("mapinf");
    if (const engine::GameObject* title = childAt(mapinf, 0))
        if (const ui::Text* t = title->getComponent<ui::Text>()) c.curroomname = t->text;
    c.roomMode = textIn(childAt(mapinf, 1)).find("speed") != std::string::npos ? 1 : 0;
    c.curroompas = textIn(slot.findChild("password"));
    c.curroomap = textIn(slot.findChild("roommap"));
    return c;
}

ui::InputField* promptNameField(engine::GameObject& pass_win) {
    const engine::GameObject* field = childAt(childAt(childAt(&pass_win, 1), 0), 0);
    return field ? const_cast<engine::GameObject*>(field)->getComponent<ui::InputField>() : nullptr;
}

bool passwordMatches(const std::string& typed, const std::string& curroompas) { return typed == curroompas; }

std::string joinRace(const RaceChoice& choice) {
    Globals::raceRoomName = std::string(kRaceRoomPrefix) + choice.curroomname;
    Globals::racePass = choice.curroompas;
    Globals::raceMap = choice.roomMode == 0 ? choice.curroomap : core::replace_MapID(choice.curroomap);
    Globals::raceresettime = -1.0f;
    return choice.curroomap;
}

}  // namespace multiplayer
