// Kept name: see docs/NAMES.md.
// The lobby side of the multiplayer menu: goes online when a multiplayer
// panel opens, keeps the per-map player counters of the classic and speed
// lists up to date and sorted by group, fills the race list the join screen
// reads, and builds the plain list of all rooms. It never enters a room.
//
// The menu controller hands over its lists when it wires the menu:
// map_names (scene names in list order) and the counter texts online_mp /
// online_mpsp (each text sits inside its map's list entry).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"
#include "platform/ui/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace remote {
class ExcelParser;
}
namespace ui {
class Text;
}

class multiplayerManager : public engine::Component, public rooms::RoomCallbacks {
public:
    // Resources the slots are built from (registered by the room screens).
    static constexpr const char* kRaceSlotResource = "race_slot";
    static constexpr const char* kRoomSlotResource = "multiplayer_slot";
    // Children of an all-rooms slot: room_name, room_play, room_map, Image.
    static constexpr std::size_t kRoomMapElement = 2;

    std::vector<std::string> map_names;
    std::vector<engine::Ref<ui::Text>> online_mp, online_mpsp;
    ui::Event<> error_func;  // going online refused or failed
    engine::ObjectRef loading_panel;
    std::string multiplayer_slot = kRoomSlotResource;
    engine::ObjectRef content_slot;
    std::vector<engine::ObjectRef> mp_slots;
    // The map search filter (scene data): handed the all-rooms slots to
    // show and hide by name each time the list is rebuilt.
    std::function<void(const std::vector<engine::ObjectRef>&)> mapsearch_h;
    engine::ObjectRef race_panel;
    std::string race_slot = kRaceSlotResource;
    engine::ObjectRef race_notrooms;
    engine::Ref<remote::ExcelParser> EP;
    std::vector<std::string> MPMap_sprites;  // pictures by MPMap_spriteIndex

    void start() override;
    void onDestroy() override;

    void multiplayerEnter();
    void multiplayerExit();
    void multiplayerRefresh();
    void refreshPause() { multiplayerRefresh(); }
    std::string MPMap_sprite(const std::string& scene) const;

    void onJoinedLobby() override;
    void onConnectionFailed(const std::string& reason) override;
    void onRoomListUpdate(const std::vector<rooms::RoomInfo>& rooms) override;

private:
    void updateCounters(const std::vector<rooms::RoomInfo>& rooms, std::vector<engine::Ref<ui::Text>>& texts,
                        const std::string& suffix);
    void updateRaceList(const std::vector<rooms::RoomInfo>& rooms);
    std::string titleConstraints() const;
    rooms::Subscription subscription_;
};

// The click handler of an all-rooms slot: records the slot's room and map.
class spectatorConnect : public engine::Component {
public:
    void start() override;
    void setTargetConnect();
    // Told of every choice (the menu shows it); empty: nobody listens.
    static inline std::function<void(const std::string& room, const std::string& map)> chosen;

private:
    engine::ObjectRef manager_;  // the menu object "multiplayerManager"
};
