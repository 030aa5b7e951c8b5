#include "multiplayer/RoomScreens.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "multiplayer/RoomModel.h"
#include "multiplayer/multiplayerManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Rect.h"
#include "platform/ui/WidgetFactory.h"

namespace multiplayer {
namespace {

using ui::Placement;

// Typed text stays readable: dark letters on a light field.
constexpr ui::Color kFieldBack{0.88f, 0.9f, 0.94f, 1.0f};
constexpr ui::Color kCard{0.1f, 0.12f, 0.18f, 1.0f};
constexpr ui::Color kMuted{0.7f, 0.74f, 0.8f, 1.0f};

ui::InputField& makeInput(engine::Engine& e, const std::string& name, engine::GameObject& parent, const Placement& at,
                          int limit, bool password) {
    engine::GameObject& o = ui::makePanel(e, name, parent, at, kFieldBack);
    auto& field = o.addComponent<ui::InputField>();
    field.characterLimit = limit;
    field.isPassword = password;
    return field;
}

// What a field is for, just above it.
void fieldLabel(engine::Engine& e, engine::GameObject& parent, const std::string& name, float top,
                const std::string& text) {
    ui::makeText(e, name, parent, Placement::at({0.0f, 0.0f}, {100.0f, top}, {800.0f, 50.0f}), text, 32.0f)
        .getComponent<ui::Text>()
        ->color = kMuted;
    parent.findChild(name)->getComponent<ui::Text>()->align = ui::TextAlign::Left;
}

// A popup: the page behind is dimmed and cannot be pressed; the card in the
// middle holds the popup's own widgets as the popup's children.
engine::GameObject& modal(engine::Engine& e, const std::string& name, engine::GameObject& canvas,
                          ui::vec2 size) {
    engine::GameObject& popup = ui::makeRect(e, name, canvas, Placement::at({0.5f, 0.5f}, {}, size));
    const float sideMargin = (ui::kReferenceSize.x - size.x) * 0.5f,
                topMargin = (ui::kReferenceSize.y - size.y) * 0.5f;
    ui::makePanel(e, "shade", popup, Placement::fill(), ui::colors::dim)
        .getComponent<ui::RectTransform>()
        ->stretch(-sideMargin, -topMargin, -sideMargin, -topMargin);
    ui::makePanel(e, "card", popup, Placement::fill(), kCard);
    return popup;
}

// Searches depth first and tests the object itself before its children, so a slot part may carry
// its Text directly or in a child named "Text". Null input gives null.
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

// Accepts null and returns null for an index past the end, so calls can be nested without checks
// in between.
const engine::GameObject* childAt(const engine::GameObject* o, std::size_t i) {
    return o && i < o->children().size() ? o->children()[i] : nullptr;
}

// Race title and password lengths: what fits the race slot.
constexpr int kTitleLimit = 24;
// Shared by the create panel and the join prompt, so a password that fits one field also fits the
// other.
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
            // The lock of a locked race; it never holds the password.
            auto& password = ui::makeRect(e, "password", root, Placement::at({0.715f, 0.5f}, {}, {100, 46}));
            password.addComponent<ui::Image>().color = ui::Color{0.55f, 0.42f, 0.12f, 1.0f};
            ui::makeText(e, "Text", password, Placement::fill(), "Locked", 24.0f);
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

    // Under the page's title and its buttons (the page's own, above y 250).
    // First, so the popups below draw over the list and its notice.
    engine::GameObject& races =
        ui::makeRect(e, "race_panel", canvas, Placement::at({0.5f, 0.0f}, {0.0f, 260.0f}, {1400, 780}));
    engine::GameObject& header = ui::makeText(
        e, "header", races, Placement::at({0.5f, 0.0f}, {0.0f, 5.0f}, {1300, 50}), "Open races", 32.0f);
    header.getComponent<ui::Text>()->color = kMuted;
    s.race_panel = &races;
    s.race_notrooms = &ui::makeText(e, "race_notrooms", canvas, Placement::at({0.5f, 0.5f}, {}, {800, 60}), "No races yet");
    s.race_notrooms->setActive(false);

    // Title, password and (added by the menu at kRaceMapRowTop) the map.
    engine::GameObject& create = modal(e, "createRoomPanel", canvas, {1000.0f, 800.0f});
    ui::makeText(e, "caption", create, Placement::at({0.5f, 0.0f}, {0.0f, 30.0f}, {800.0f, 70.0f}),
                 "Create a race", 48.0f);
    fieldLabel(e, create, "nameLabel", 120.0f, "Race title");
    s.createroom_NameField =
        &makeInput(e, "createroom_NameField", create,
                   Placement::at({0.0f, 0.0f}, {100.0f, 175.0f}, {800.0f, 80.0f}), kTitleLimit, false);
    fieldLabel(e, create, "passLabel", 285.0f, "Password (leave empty for an open race)");
    s.createroom_PassField =
        &makeInput(e, "createroom_PassField", create,
                   Placement::at({0.0f, 0.0f}, {100.0f, 340.0f}, {800.0f, 80.0f}), kPasswordLimit, true);
    s.createRoomButton =
        ui::makeButton(e, "createRoomButton", create,
                       Placement::at({0.5f, 1.0f}, {0.0f, -40.0f}, {400.0f, 100.0f}), "Create")
            .getComponent<ui::Button>();
    s.createRoomButton->interactable = false;  // an empty name is refused
    ui::makeButton(e, "closeButton", create, Placement::at({1.0f, 0.0f}, {-20.0f, 20.0f}, {80.0f, 80.0f}),
                   "X")
        .getComponent<ui::Button>()
        ->onClick.addListener([&create] { create.setActive(false); });
    create.setActive(false);
    s.createRoomPanel = &create;

    // A race with a password: its title, the password typed, Join (the room service checks it).
    engine::GameObject& prompt = modal(e, "pass_win", canvas, {1000.0f, 600.0f});
    ui::makeText(e, "caption", prompt, Placement::at({0.5f, 0.0f}, {0.0f, 30.0f}, {800.0f, 70.0f}),
                 "Password", 48.0f);
    prompt.addComponent<PasswordCheck>();
    fieldLabel(e, prompt, "roomLabel", 110.0f, "Race");
    auto& nameBox =
        ui::makeRect(e, "room", prompt, Placement::at({0.0f, 0.0f}, {100.0f, 165.0f}, {800.0f, 80.0f}));
    auto& nameRow = ui::makeRect(e, "row", nameBox, Placement::fill());
    makeInput(e, "roomname", nameRow, Placement::fill(), 0, false).interactable = false;
    fieldLabel(e, prompt, "passLabel", 265.0f, "Password");
    s.enteredpas =
        &makeInput(e, "enteredpas", prompt, Placement::at({0.0f, 0.0f}, {100.0f, 320.0f}, {800.0f, 80.0f}),
                   kPasswordLimit, true);
    s.joinRoomButton = ui::makeButton(e, "joinRoomButton", prompt,
                                      Placement::at({0.5f, 1.0f}, {0.0f, -40.0f}, {400.0f, 100.0f}), "Join")
                           .getComponent<ui::Button>();
    s.joinRoomButton->interactable = false;
    ui::makeButton(e, "closeButton", prompt, Placement::at({1.0f, 0.0f}, {-20.0f, 20.0f}, {80.0f, 80.0f}),
                   "X")
        .getComponent<ui::Button>()
        ->onClick.addListener([&prompt] { prompt.setActive(false); });
    prompt.setActive(false);
    s.pass_win = &prompt;

    return s;
}

// Returns a reference to a single function object shared by the whole program, so assigning to the
// result installs the handler for all race rows and replaces the earlier one.
std::function<void(engine::GameObject& slot)>& raceSlotTapped() {
    static std::function<void(engine::GameObject&)> tapped;
    return tapped;
}

bool roomNameAcceptable(const std::string& title, const std::string& titleConstraints) {
    return titleAllowed(title, titleConstraints);
}

std::string createRace(const std::string& title, const std::string& password, const std::string& roomMap, int roomMode) {
    // The prefix contains the marker that isRaceRoom looks for, and raceTitle strips it again: the
    // title "fun" is stored as "test_fun" and listed as "fun".
    Globals::raceRoomName = std::string(kRaceRoomPrefix) + title;
    Globals::racePass = password;
    // Mode 0 keeps the map's own name as the race map; any other mode stores what replace_MapID
    // returns for it. The caller gets the unconverted name back in both cases.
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
    const engine::GameObject* lock = slot.findChild("password");
    c.locked = lock && lock->activeSelf();
    c.curroomap = textIn(slot.findChild("roommap"));
    return c;
}

ui::InputField* promptNameField(engine::GameObject& pass_win) {
    engine::GameObject* field = pass_win.findChild("room/row/roomname");
    return field ? field->getComponent<ui::InputField>() : nullptr;
}

bool passwordTyped(const std::string& typed) { return !typed.empty(); }

void PasswordCheck::caption(const std::string& text) {
    if (engine::GameObject* c = gameObject().findChild("caption"))
        if (auto* t = c->getComponent<ui::Text>()) t->text = text;
}

void PasswordCheck::ask(const std::string& roomName, const std::string& typed, std::function<void()> accepted) {
    sub_.reset();  // first: resetting after would unsubscribe the new one too
    sub_ = rooms::client().subscribe(*this);  // the client of the moment
    if (!rooms::client().checkPassword(roomName, typed)) {
        caption(kNoService);
        return;
    }
    asked_ = roomName;
    accepted_ = std::move(accepted);
    caption(kAsking);
}

void PasswordCheck::onPasswordChecked(const std::string& room, bool ok, const std::string& reason) {
    if (room != asked_) return;  // an answer to an earlier question
    asked_.clear();
    auto accepted = std::move(accepted_);
    accepted_ = nullptr;
    if (ok) {
        caption("Password");
        if (accepted) accepted();
        return;
    }
    caption(reason.find("wait") != std::string::npos || reason.find("try again") != std::string::npos ? reason : kWrong);
}

// Sets the same four Globals as createRace, but from a row that was read back. curroomname must be
// the title without its prefix, because the prefix is added here.
std::string joinRace(const RaceChoice& choice) {
    Globals::raceRoomName = std::string(kRaceRoomPrefix) + choice.curroomname;
    Globals::racePass = choice.curroompas;
    Globals::raceMap = choice.roomMode == 0 ? choice.curroomap : core::replace_MapID(choice.curroomap);
    Globals::raceresettime = -1.0f;
    return choice.curroomap;
}

}  // namespace multiplayer
