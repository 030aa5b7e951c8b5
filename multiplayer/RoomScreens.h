// The race room screens of the menu: the creation panel, the password
// prompt, the race list panel and the slot templates the lobby fills, built
// as scene data, plus the rules behind menuManager's room handlers
// (SelectRaceMode, ValidateRoomName, CreateRoom, JoinRoom, PassCheck).
//
// A locked race's password is known to the room service alone: the list
// shows a lock, the prompt sends what was typed to the service
// (PasswordCheck) and joins once it says yes.
//
// The menu builder calls buildRoomScreens(engine, menuCanvas) once and binds
// the returned widgets to menuManager's fields (and race_panel /
// race_notrooms to multiplayerManager's); menuManager's handlers call the
// functions below, then set the race mode and load the returned scene:
//
//     void menuManager::ValidateRoomName() {
//         createRoomButton->interactable = multiplayer::roomNameAcceptable(
//             createroom_NameField->text(), EP->GetValueByKey("TitleConstraints", 0));
//     }
//     void menuManager::CreateRoom() {
//         runRaceConnectFuncs();
//         const std::string scene = multiplayer::createRace(createroom_NameField->text(),
//                                                           createroom_PassField->text(), roomMap, roomMode);
//         engine().scenes().load(scene);  prefs::store().save();
//     }
//     void menuManager::JoinRoom(engine::GameObject& room_obj) {
//         if (room_obj.name() == "enteredpas") {
//             check->ask(roomName, typed, [this, typed] { curroompas = typed; join(); });
//             return;
//         } else {
//             const auto c = multiplayer::readRaceSlot(room_obj);   // remember curroomname, ...
//             if (c.locked) { pass_win->setActive(true);
//                 multiplayer::promptNameField(*pass_win)->setText(c.curroomname); return; }
//         }
//         runRaceConnectFuncs();
//         const std::string scene = multiplayer::joinRace(choice);
//         roomMode != 0 ? modes.setMode_MP_RaceSpeed() : modes.setMode_MP_RaceBhop();
//         engine().scenes().load(scene);  prefs::store().save();
//     }
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"

#include <functional>
#include <string>

namespace engine {
class Engine;
class GameObject;
}
namespace ui {
class Button;
class InputField;
}

namespace multiplayer {

struct RoomScreens {
    engine::GameObject* createRoomPanel = nullptr;
    ui::InputField* createroom_NameField = nullptr;
    ui::InputField* createroom_PassField = nullptr;
    ui::Button* createRoomButton = nullptr;
    engine::GameObject* pass_win = nullptr;
    ui::InputField* enteredpas = nullptr;  // the prompt's password input, named "enteredpas"
    ui::Button* joinRoomButton = nullptr;
    engine::GameObject* race_panel = nullptr;  // first child: the header, never a slot
    engine::GameObject* race_notrooms = nullptr;
};

// What a tap on a race list row does: the menu sets it to its JoinRoom
// while it lives (the lobby's rows know nothing of the menu).
std::function<void(engine::GameObject& slot)>& raceSlotTapped();

// Registers the "race_slot" and "multiplayer_slot" templates (idempotent)
// and builds the screens under `canvas`, all hidden but the race panel.
RoomScreens buildRoomScreens(engine::Engine& e, engine::GameObject& canvas);
void registerSlotResources(engine::Engine& e);

// --- The handlers' rules ---

// ValidateRoomName: may a room be created under this title?
bool roomNameAcceptable(const std::string& title, const std::string& titleConstraints);

// CreateRoom: fills Globals (raceRoomName "test_" + title, racePass, raceMap
// = the scene for a classic race or its speed name, raceresettime -1) and
// returns the scene to load.
std::string createRace(const std::string& title, const std::string& password, const std::string& roomMap, int roomMode);

// What JoinRoom remembers from a race slot.
struct RaceChoice {
    std::string curroomname;  // the title, without "test_"
    std::string curroompas;   // what the player typed into the prompt; "" for an open room
    std::string curroomap;
    int roomMode = 0;  // 1: a speed race
    bool locked = false;  // the slot shows the lock
};
RaceChoice readRaceSlot(const engine::GameObject& slot);
// The prompt's name field (room/row/roomname under pass_win).
ui::InputField* promptNameField(engine::GameObject& pass_win);
// PassCheck: the prompt's Join control is usable once something is typed;
// only the service can tell whether it is right.
bool passwordTyped(const std::string& typed);

// On the prompt: asks the room service whether the typed password opens
// the room and runs `accepted` when it does; a refusal shows on the
// prompt's caption ("Wrong password", or how long to wait after many).
class PasswordCheck : public engine::Component, public rooms::RoomCallbacks {
public:
    static constexpr const char* kAsking = "Checking...";
    static constexpr const char* kWrong = "Wrong password";
    static constexpr const char* kNoService = "Not connected";

    void ask(const std::string& roomName, const std::string& typed, std::function<void()> accepted);
    void onPasswordChecked(const std::string& room, bool ok, const std::string& reason) override;
    bool waiting() const { return !asked_.empty(); }

private:
    void caption(const std::string& text);
    rooms::Subscription sub_;
    std::string asked_;
    std::function<void()> accepted_;
};
// JoinRoom's last steps: fills Globals and returns the scene to load (the
// map's own scene, also for a speed race). The caller sets the race mode.
std::string joinRace(const RaceChoice& choice);

}  // namespace multiplayer
