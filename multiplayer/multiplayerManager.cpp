#include "multiplayer/multiplayerManager.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "multiplayer/LobbyRules.h"
#include "multiplayer/RoomComparer.h"
#include "multiplayer/RoomModel.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/RoomClient.h"
#include "platform/services/Services.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Graphic.h"
#include "remote/ExcelParser.h"

#include <map>

namespace {

constexpr char kTitleConstraintsKey[] = "TitleConstraints";

// The first text on the object or below it.
ui::Text* firstText(engine::GameObject* o) {
    // Searches depth-first, so a text on the object itself wins over one below it; null means no
    // object or no text.
    if (!o) return nullptr;
    if (auto* t = o->getComponent<ui::Text>()) return t;
    for (engine::GameObject* c : o->children())
        if (auto* t = firstText(c)) return t;
    return nullptr;
}

void setText(engine::GameObject* o, const std::string& text) {
    if (auto* t = firstText(o)) t->text = text;
}

engine::GameObject* childAt(engine::GameObject* o, std::size_t i) {
    return o && i < o->children().size() ? o->children()[i] : nullptr;
}

}  // namespace

void multiplayerManager::start() {
    Globals::MP_SpectatorViewRoom.clear();
    Globals::MP_SpectatorViewMap.clear();
    if (loading_panel) loading_panel->setActive(false);
    // The client is handed a reference to this object, so the subscription is kept for onDestroy()
    // to give up.
    subscription_ = rooms::client().subscribe(*this);
}

void multiplayerManager::onDestroy() { subscription_.reset(); }

void multiplayerManager::multiplayerEnter() {
    if (!services::gameServices().isSignedIn()) {
        error_func.invoke();
        return;
    }
    if (loading_panel) loading_panel->setActive(true);
    rooms::RoomClient& c = rooms::client();
    c.setOfflineMode(false);
    // No connect is started from inside the lobby, so both handlers are run by hand with the list
    // the client already has.
    if (c.inLobby()) {
        onJoinedLobby();
        onRoomListUpdate(c.roomList());
        return;
    }
    // The loading panel stays up until onJoinedLobby(), onConnectionFailed() or multiplayerExit()
    // hides it.
    c.connectUsingSettings(multiplayer::kGameVersion);
}

void multiplayerManager::multiplayerExit() {
    if (loading_panel) loading_panel->setActive(false);
    rooms::client().disconnect();
}

void multiplayerManager::onJoinedLobby() {
    if (loading_panel) loading_panel->setActive(false);
}

void multiplayerManager::onConnectionFailed(const std::string&) {
    error_func.invoke();
    if (loading_panel) loading_panel->setActive(false);
}

std::string multiplayerManager::titleConstraints() const {
    return EP ? EP->GetValueByKey(kTitleConstraintsKey, 0) : std::string();
}

std::string multiplayerManager::MPMap_sprite(const std::string& scene) const {
    // With 3 sprites, index 2 gives the last one, while -1 or 3 gives an empty name.
    const int i = core::MPMap_spriteIndex(scene);
    return i >= 0 && i < static_cast<int>(MPMap_sprites.size()) ? MPMap_sprites[i] : std::string();
}

void multiplayerManager::onRoomListUpdate(const std::vector<rooms::RoomInfo>& rooms) {
    updateCounters(rooms, online_mp, "");
    updateCounters(rooms, online_mpsp, multiplayer::kSpeedRoomSuffix);
    if (race_panel && race_panel->activeInHierarchy()) updateRaceList(rooms);
}

void multiplayerManager::updateCounters(const std::vector<rooms::RoomInfo>& rooms,
                                        std::vector<engine::Ref<ui::Text>>& texts, const std::string& suffix) {
    const std::size_t n = std::min(map_names.size(), texts.size());
    std::vector<std::string> names(map_names.begin(), map_names.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<int> counts = multiplayer::mapCounts(rooms, names, suffix);
    for (std::size_t i = 0; i < n; ++i)
        if (texts[i]) texts[i]->text = counts[i] > 0 ? "Players: " + std::to_string(counts[i]) : std::string();
    // Each group is one tab: re-adding its entries in sorted order puts
    // entry sorted[p] at sibling position p - g.
    const std::vector<int> order = multiplayer::sortedMaps(counts);
    std::vector<engine::GameObject*> entries;
    for (int i : order) entries.push_back(texts[static_cast<std::size_t>(i)] ? texts[static_cast<std::size_t>(i)]->gameObject().parent() : nullptr);
    // The places on screen go with the sibling positions: the k-th entry of
    // a list always stands at the k-th place, so the busiest is seen first.
    std::map<engine::GameObject*, std::vector<ui::vec2>> places;
    for (engine::GameObject* entry : entries) {
        if (!entry || !entry->parent() || places.count(entry->parent())) continue;
        std::vector<ui::vec2>& list = places[entry->parent()];
        for (engine::GameObject* sibling : entry->parent()->children())
            if (auto* rect = sibling->getComponent<ui::RectTransform>()) list.push_back(rect->anchoredPosition);
    }
    for (engine::GameObject* entry : entries) {
        if (!entry || !entry->parent()) continue;
        engine::GameObject* list = entry->parent();
        entry->setParent(nullptr, false);
        entry->setParent(list, false);
    }
    for (auto& [list, at] : places) {
        std::size_t k = 0;
        for (engine::GameObject* sibling : list->children())
            if (auto* rect = sibling->getComponent<ui::RectTransform>(); rect && k < at.size())
                rect->anchoredPosition = at[k++];
    }
}

void multiplayerManager::updateRaceList(const std::vector<rooms::RoomInfo>& rooms) {
    engine::GameObject* panel = race_panel.get();
    for (std::size_t i = 1; i < panel->children().size(); ++i) panel->children()[i]->setActive(false);
    std::size_t position = 1;
    const auto races = multiplayer::raceList(rooms, titleConstraints());
    for (const auto& race : races) {
        engine::GameObject* slot = childAt(panel, position);
        if (!slot) {
            slot = engine().instantiate(race_slot, panel->transform().position(), panel->transform().rotation());
            if (!slot) break;  // no slot template in this scene
            slot->setParent(panel, false);
        }
        slot->setActive(true);
        // One row under the other, below the header.
        if (auto* rect = slot->getComponent<ui::RectTransform>())
            rect->place({0.5f, 0.0f}, {0.0f, 60.0f + 110.0f * static_cast<float>(position)}, {1300.0f, 100.0f},
                        {0.5f, 0.5f});
        engine::GameObject* mapinf = slot->findChild("mapinf");
        if (engine::GameObject* titleObject = childAt(mapinf, 0)) {
            if (auto* t = titleObject->getComponent<ui::Text>()) t->text = race.title;
            setText(childAt(titleObject, 0), race.maskedTitle);
        }
        setText(childAt(mapinf, 1), race.modeText);
        setText(slot->findChild("roommap"), race.scene);
        if (engine::GameObject* image = slot->findChild("image"))
            if (auto* picture = image->getComponent<ui::Image>()) picture->sprite = MPMap_sprite(race.scene);
        // A lock, never the password: only the service knows that.
        if (engine::GameObject* password = slot->findChild("password")) password->setActive(race.locked);
        setText(slot->findChild("playercount"), "Players: " + std::to_string(race.players));
        ++position;
    }
    if (race_notrooms) race_notrooms->setActive(races.empty());
}

void multiplayerManager::multiplayerRefresh() {
    if (loading_panel) loading_panel->setActive(true);
    for (auto& slot : mp_slots)
        if (slot) engine().destroy(*slot);
    mp_slots.clear();
    for (const auto& room : rooms::client().roomList()) {
        engine::GameObject* parent = content_slot.get();
        engine::GameObject* slot = engine().instantiate(multiplayer_slot, {}, engine::identityQuat());
        if (!slot) break;
        if (parent) slot->setParent(parent, false);
        slot->setName(room.name);
        setText(slot->findChild("room_name"), room.name);
        setText(slot->findChild("room_play"), std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers));
        auto map = room.customProperties.find(multiplayer::kMapProperty);
        const std::string mapText = map == room.customProperties.end() ? std::string() : map->second;
        if (engine::GameObject* mapElement = slot->findChild("room_map")) {
            setText(mapElement, mapText);
            mapElement->setName(mapText);
        }
        if (engine::GameObject* image = slot->findChild("Image"))
            if (auto* picture = image->getComponent<ui::Image>()) picture->sprite = MPMap_sprite(mapText);
        // One row under the other.
        if (auto* rect = slot->getComponent<ui::RectTransform>())
            rect->place({0.5f, 0.0f}, {0.0f, 60.0f + 110.0f * static_cast<float>(mp_slots.size())}, {1500.0f, 100.0f},
                        {0.5f, 0.5f});
        mp_slots.emplace_back(slot);
    }
    if (mapsearch_h) mapsearch_h(mp_slots);
    if (loading_panel) loading_panel->setActive(false);
}

void spectatorConnect::start() {
    manager_ = engine().find("multiplayerManager");
}

void spectatorConnect::setTargetConnect() {
    Globals::MP_SpectatorViewRoom = gameObject().name();
    // The slot's map element carries the room's "map" text as its name.
    const auto& parts = gameObject().children();
    if (parts.size() > multiplayerManager::kRoomMapElement)
        Globals::MP_SpectatorViewMap = parts[multiplayerManager::kRoomMapElement]->name();
    if (chosen) chosen(Globals::MP_SpectatorViewRoom, Globals::MP_SpectatorViewMap);
}
