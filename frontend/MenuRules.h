// The menu's rules as plain functions over plain data, so the component
// only wires them to widgets: how records and slider values are written,
// which panels and tab group the menu reopens for the mode the player
// comes back from, and the three identifier lists of record
// synchronisation.
#pragma once

#include "core/modeManager.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// A record: two decimals and " s" (0 reads "0.00 s"; lists show
// recordOrNone).
std::string recordText(float seconds);
// A map's record in a list: its time, or kNotPlayed for a map not finished
// yet (a stored 0), never "0.00 s".
inline constexpr char kNotPlayed[] = "not played";
inline constexpr char kNotPlayedShort[] = "--";  // where a time has a small chip
std::string recordOrNone(float seconds, const char* none = kNotPlayed);
// A slider readout in general number format, shortest form: "3", "3.5", "60".
std::string generalNumber(float value);
// A volume readout: whole per cent, "50 %".
std::string volumeText(float percent);

// The mode flags the menu reads on arrival (Globals).
struct ModeFlags {
    bool isOffline = false;
    bool isSpeedrun = false;
    bool isRace = false;
    bool isMP_SpectatorHost = false;
    bool isMP_SpectatorView = false;
};

// Which tab group gets tab `difficulty` selected.
enum class TabGroup { AllTabsZero, SPClassic, SPSpeed, MPClassic, MPSpeed, None };

// What the menu shows on arrival. A panel left unset keeps the state the
// scene was built with.
struct ReopenPlan {
    std::optional<bool> mainmenu, bhopclassic, bhopspeed, bhopHost, speedHost, race;
    TabGroup tabs = TabGroup::None;
    bool enterLobby = false;
    bool resetDifficulty = true;  // false only on a fresh start
    friend bool operator==(const ReopenPlan&, const ReopenPlan&) = default;
};

// The reopen table, rows tested in order (host before viewer).
ReopenPlan reopenPlan(const ModeFlags& flags);

// Leaderboard synchronisation's lists, 100 entries each: boards, record
// keys and the third list (scene names, then speed names).
struct SyncIdentifierLists {
    std::vector<std::string> mapids, mapnames, iosmapids;
};
SyncIdentifierLists syncIdentifierLists(const std::vector<std::string>& map_names);

// The four map lists of the menu.
enum class MapList { SPClassic, SPSpeed, MPClassic, MPSpeed };
// The mode a map button of `list` sets, with the list's "Surf" toggle on or
// off (the classic lists have none): one of modeManager's handlers.
using ModeHandler = void (modeManager::*)();
ModeHandler modeForMapButton(MapList list, bool surfOn);

// The statistics labels: the speed name of every label (empty for a label
// that is not a map's scene name).
std::vector<std::string> speedLabels(const std::vector<std::string>& labels);

}  // namespace frontend
