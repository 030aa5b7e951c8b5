#include "frontend/MenuPages.h"

namespace frontend {

const std::vector<MenuPage>& menuPages() {
    static const std::vector<MenuPage> pages = {
        {"main", {}},
        {"classic", {"mainmenu_panel/classicButton"}},
        {"speedrun", {"mainmenu_panel/speedrunButton"}},
        {"online", {"mainmenu_panel/onlineClassicButton"}},
        {"races", {"mainmenu_panel/raceButton"}},
        {"newrace", {"mainmenu_panel/raceButton", "race_panel/newClassicRace"}},
        {"statistics", {"mainmenu_panel/statisticsButton"}},
        {"leaderboard",
         {"mainmenu_panel/statisticsButton", "leaderboardPanel/stat_bhop_first"}},  // the board screen
        {"splits",
         {"mainmenu_panel/statisticsButton",
          "leaderboardPanel/stat_bhop_first/splitsButton"}},  // of bhop_first
        {"settings", {"mainmenu_panel/settingsButton"}},
        {"graphics", {"mainmenu_panel/settingsButton", "settingsPanel/graphicsButton"}},
        {"controls", {"mainmenu_panel/settingsButton", "settingsPanel/controlsButton"}},
        {"keys", {"mainmenu_panel/settingsButton", "settingsPanel/keysButton"}},
        {"shop", {"mainmenu_panel/shopButton"}},
        {"inventory", {"mainmenu_panel/inventoryButton"}},
        {"item",
         {"mainmenu_panel/inventoryButton",
          "Economy/InventoryPanel/WeaponsGrid/WeaponSlot0"}},  // a skin chosen
        {"cases", {"mainmenu_panel/casesButton"}},
        {"wheel", {"mainmenu_panel/wheelButton"}},
        {"sync", {"mainmenu_panel/syncButton"}},
        {"cloud", {"mainmenu_panel/cloudButton"}},
        {"chatmonitor", {"mainmenu_panel/chatMonitorButton"}},
    };
    return pages;
}

}  // namespace frontend
