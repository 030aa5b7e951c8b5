// The race room handlers of the menu: creating a named, optionally
// password-protected race and joining one from the lobby's list. They never
// talk to the room service: they fill Globals, set the race mode and load
// the map, and the scene manager there enters the room.
#include "core/modeManager.h"
#include "frontend/menuManager.h"
#include "multiplayer/RoomModel.h"
#include "multiplayer/RoomScreens.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "remote/ExcelParser.h"

namespace {

// Runs the actions in list order and passes over empty function objects, which would throw if
// called.
void runFirst(const std::vector<std::vector<std::function<void()>>>& lists) {
    if (lists.empty()) return;
    for (const auto& action : lists.front())
        if (action) action();
}

}  // namespace

// Validates at once, so the confirm button matches whatever name is already in the field when the
// panel opens.
void menuManager::SelectRaceMode(int thismode) {
    if (auto* panel = createRoomPanel.get()) panel->setActive(true);
    roomMode = thismode;
    ValidateRoomName();
}

void menuManager::SelectRaceMap(const std::string& thisname) { roomMap = thisname; }

// An empty name is refused before the remote configuration is searched. Without a configuration
// object the constraints are an empty string, and roomNameAcceptable decides on that. If the
// button or the field is missing, nothing changes.
void menuManager::ValidateRoomName() {
    ui::Button* confirm = createRoomButton.get();
    ui::InputField* name = createroom_NameField.get();
    if (!confirm || !name) return;
    if (name->text().empty()) {
        confirm->interactable = false;
        return;
    }
    auto* config = engine().findObjectOfType<remote::ExcelParser>();
    const std::string constraints = config ? config->GetValueByKey("TitleConstraints", 0) : std::string();
    confirm->interactable = multiplayer::roomNameAcceptable(name->text(), constraints);
}

void menuManager::CreateRoom() {
    ui::InputField* name = createroom_NameField.get();
    // A map must have been picked through SelectRaceMap first; otherwise the call does nothing,
    // and the actions are not run either.
    if (!name || roomMap.empty()) return;
    runFirst(race_conectfuncs);
    const std::string password = createroom_PassField ? createroom_PassField->text() : std::string();
    const std::string scene = multiplayer::createRace(name->text(), password, roomMap, roomMode);
    engine().scenes().load(scene);
    prefs::store().save();
}

void menuManager::JoinRoom(engine::GameObject& room_obj) {
    if (room_obj.name() == "enteredpas") {
        // The service alone knows the password: it is asked, and the race
        // is joined (with what was typed) once it says yes.
        auto* field = room_obj.getComponent<ui::InputField>();
        if (!field || !multiplayer::passwordTyped(field->text())) return;
        auto* prompt = pass_win.get();
        auto* check = prompt ? prompt->getComponent<multiplayer::PasswordCheck>() : nullptr;
        if (!check) return;
        const std::string typed = field->text();
        check->ask(std::string(multiplayer::kRaceRoomPrefix) + curroomname, typed, [this, typed] {
            curroompas = typed;
            joinChosenRace();
        });
        return;
    }
    const multiplayer::RaceChoice c = multiplayer::readRaceSlot(room_obj);
    curroomname = c.curroomname;
    curroompas.clear();
    curroomap = c.curroomap;
    roomMode = c.roomMode;
    if (c.locked) {
        if (auto* prompt = pass_win.get()) {
            prompt->setActive(true);
            if (auto* shown = multiplayer::promptNameField(*prompt)) shown->setText(curroomname);
        }
        return;
    }
    joinChosenRace();
}

void menuManager::joinChosenRace() {
    runFirst(race_conectfuncs);
    multiplayer::RaceChoice choice;
    choice.curroomname = curroomname;
    choice.curroompas = curroompas;
    choice.curroomap = curroomap;
    choice.roomMode = roomMode;
    const std::string scene = multiplayer::joinRace(choice);
    if (auto* modes = engine().findObjectOfType<modeManager>(true)) {
        if (roomMode != 0)
            modes->setMode_MP_RaceSpeed();
        else
            modes->setMode_MP_RaceBhop();
    }
    if (scene.empty()) return;
    engine().scenes().load(scene);
    prefs::store().save();
}

void menuManager::PassCheck(ui::InputField& passfield) {
    if (ui::Button* join = joinRoomButton.get()) join->interactable = multiplayer::passwordTyped(passfield.text());
}

// Clears the shared tap hook, so that no callback into this menu is left there after it is
// destroyed.
void menuManager::onDestroy() { multiplayer::raceSlotTapped() = nullptr; }
