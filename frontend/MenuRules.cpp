#include "frontend/MenuRules.h"

#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace frontend {

std::string recordText(float seconds) {
    // Room for the largest float: 39 digits, a sign, the decimals, " s" and the terminator take 46
    // characters.
    char text[48];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(seconds));
    return text;
}

std::string recordOrNone(float seconds, const char* none) {
    return seconds > 0.0f ? recordText(seconds) : none;
}

std::string generalNumber(float value) {
    char text[32];
    // to_chars ignores the locale, so the decimal separator is a point everywhere.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return "0";
    return std::string(text, end);
}

std::string volumeText(float percent) {
    return std::to_string(static_cast<int>(std::lround(std::isnan(percent) ? 0.0f : percent))) + " %";
}

ModeHandler modeForMapButton(MapList list, bool surfOn) {
    switch (list) {
        case MapList::SPClassic: return &modeManager::setMode_Offline;
        case MapList::SPSpeed: return surfOn ? &modeManager::setMode_Surf : &modeManager::setMode_Speedrun;
        case MapList::MPClassic: return &modeManager::setMode_MP_Spectator;
        case MapList::MPSpeed: return surfOn ? &modeManager::setMode_SurfMP : &modeManager::setMode_MP_SpectatorWatch;
    }
    return &modeManager::setMode_Offline;
}

ReopenPlan reopenPlan(const ModeFlags& f) {
    ReopenPlan p;
    // With none of these three flags set there is no mode to return to, so isSpeedrun and isRace
    // are not looked at.
    if (!f.isOffline && !f.isMP_SpectatorHost && !f.isMP_SpectatorView) {
        p.mainmenu = true;
        p.bhopclassic = p.bhopspeed = p.bhopHost = p.speedHost = false;
        p.tabs = TabGroup::AllTabsZero;
        p.resetDifficulty = false;
        return p;
    }
    if (f.isOffline && !f.isSpeedrun) {
        p.mainmenu = false;
        p.bhopclassic = true;
        p.bhopspeed = p.bhopHost = p.speedHost = false;
        p.tabs = TabGroup::SPClassic;
        return p;
    }
    // Offline is decided before the lobby branch, so it wins even if a spectator flag is also set.
    if (f.isOffline) {
        p.mainmenu = p.bhopclassic = p.bhopHost = p.speedHost = false;
        p.bhopspeed = true;
        p.tabs = TabGroup::SPSpeed;
        return p;
    }
    // The host test comes before the viewer test; both lead here.
    p.mainmenu = p.bhopclassic = p.bhopspeed = false;
    p.enterLobby = true;
    // A race opens the race panel, selects no tab group and leaves its own mode's host panel
    // unset. A speedrun without a race gives speedHost true, bhopHost false and MPSpeed.
    if (!f.isSpeedrun) {
        if (f.isRace) p.race = true;
        else p.bhopHost = true;
        p.speedHost = false;
        p.tabs = f.isRace ? TabGroup::None : TabGroup::MPClassic;
    } else {
        p.bhopHost = false;
        if (f.isRace) p.race = true;
        else p.speedHost = true;
        p.tabs = f.isRace ? TabGroup::None : TabGroup::MPSpeed;
    }
    return p;
}

SyncIdentifierLists syncIdentifierLists(const std::vector<std::string>& map_names) {
    SyncIdentifierLists lists;
    for (const std::string& m : map_names) {
        lists.mapids.push_back(core::get_MapID(m));
        lists.mapnames.push_back(core::keys::classicRecordKey(m));
        lists.iosmapids.push_back(m);
    }
    // A second pass keeps all classic entries ahead of all speed entries, with the three lists
    // aligned by index. For 50 maps, map 3 has its classic entry at 3 and its speed entry at 53.
    for (const std::string& m : map_names) {
        lists.mapids.push_back(core::get_MapIDSpeed(m));
        lists.mapnames.push_back(core::keys::speedRecordKey(m));
        lists.iosmapids.push_back(core::replace_MapID(m));
    }
    return lists;
}

std::vector<std::string> speedLabels(const std::vector<std::string>& labels) {
    std::vector<std::string> out;
    out.reserve(labels.size());
    for (const std::string& l : labels) out.push_back(core::replace_MapID(l));
    return out;
}

}  // namespace frontend
