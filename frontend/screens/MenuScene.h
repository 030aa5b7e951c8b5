// The menu scene ("menu"): the main page, the four map lists with their
// difficulty tabs, the statistics panel, the settings page with the control
// scheme chooser and the graphics options panel, and the places other
// screens fill (case shop, inventory, cases, prize wheel, record
// synchronisation, race rooms). Everything sits in the 1920 x 1080
// reference resolution; the window scales it to any size.
#pragma once

#include "platform/engine/Ref.h"

#include <string>

namespace engine {
class Engine;
}
class menuManager;
class modeManager;
class OptionsManager;
class EconomyOverMain;
class cloudsaveManager;
namespace economy {
class roulleteManager;
}

namespace scenes {

// Maps per difficulty tab of a map list; the tab index is Globals.difficulty.
inline constexpr int kMapsPerTab = 10;
inline constexpr int kMapTabs = 5;

// The parts of the menu scene other builders and tests reach.
struct MenuScene {
    engine::Ref<menuManager> menu;
    engine::Ref<modeManager> modes;
    engine::Ref<OptionsManager> options;
    engine::ObjectRef canvas;
    engine::ObjectRef settingsPanel;
    // The economy's panels (economy::buildEconomyPanels) and the wheel.
    engine::ObjectRef shopPanel, inventoryPanel, casesPanel;
    engine::Ref<economy::roulleteManager> wheel;
    // Cloud save's page and manager (remote::buildCloudSaveUi).
    engine::ObjectRef cloudPanel;
    engine::ObjectRef chatMonitorPanel;            // the chat monitor page
    engine::Ref<EconomyOverMain> economyOverMain;  // hides the main page under the economy's panels
    engine::Ref<cloudsaveManager> cloud;
    // Record synchronisation's page; its child "content" is the part's place.
    engine::ObjectRef syncPanel;
};

MenuScene buildMenuScene(engine::Engine& e);

// The path of map `scene`'s button in one of the four lists
// ("bhopclassic_panel", "bhopspeed_panel", "bhopHost_panel", "speedHost_panel").
std::string mapButtonPath(const std::string& list, int tab, const std::string& scene);

}  // namespace scenes
