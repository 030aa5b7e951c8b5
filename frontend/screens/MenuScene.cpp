#include "frontend/screens/MenuScene.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "core/modeManager.h"
#include "economy/CaseManager.h"
#include "economy/EconomyPanels.h"
#include "economy/RouletteScript.h"
#include "economy/TimerController.h"
#include "economy/invManager.h"
#include "economy/shopManager.h"
#include "frontend/ChatMonitorPage.h"
#include "frontend/EconomyOverMain.h"
#include "frontend/LeaderboardScreen.h"
#include "frontend/MenuRules.h"
#include "frontend/OptionsManager.h"
#include "frontend/RanksManager.h"
#include "frontend/Sunchronization.h"
#include "frontend/UpdatesCheker.h"
#include "frontend/bundles/BundleProgress.h"
#include "frontend/bundles/KaruselMaker.h"
#include "frontend/bundles/MapsUpdater.h"
#include "frontend/bundles/mapsearchHandler.h"
#include "frontend/menuBackKey.h"
#include "frontend/menuManager.h"
#include "frontend/platformManager.h"
#include "frontend/screens/MenuWidgets.h"
#include "frontend/screens/StatisticsSplitsCard.h"
#include "multiplayer/RoomScreens.h"
#include "multiplayer/multiplayerManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/ChatPanel.h"
#include "platform/services/Graphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyCapture.h"
#include "platform/ui/Slider.h"
#include "remote/CloudSaveUi.h"
#include "remote/ExcelParser.h"
#include "remote/cloudsaveManager.h"
#include "run/controls/KeyActions.h"
#include "run/controls/MouseSensitivity.h"

#include <algorithm>
#include <memory>

namespace scenes {

using engine::GameObject;
using engine::ObjectRef;
using namespace menu;

namespace {

constexpr char kCanvas[] = "menuCanvas";
constexpr ui::Color kTimeChip{0.22f, 0.27f, 0.4f, 0.95f};  // a statistics row's time, a button of its own

template <class T>
engine::Ref<T> refOf(GameObject& o) {
    return engine::Ref<T>(o.getComponent<T>());
}

ui::Text* textOf(GameObject& o) { return o.getComponent<ui::Text>(); }

// Hides `from` and shows `to`: the menu's page changes.
std::function<void()> go(GameObject& from, GameObject& to) {
    return [from = ObjectRef(&from), to = ObjectRef(&to)] {
        if (from) from->setActive(false);
        if (to) to->setActive(true);
    };
}

struct Built {
    engine::Ref<menuManager> menu;
    engine::Ref<modeManager> modes;
    GameObject* canvas = nullptr;
    GameObject* main = nullptr;
    ObjectRef splits;  // the statistics panel's splits card
};

// --- The main page ------------------------------------------------------------------------

void buildMainPage(engine::Engine& e, Built& b, const MenuScene& places, GameObject& classic, GameObject& speed,
                   GameObject& host, GameObject& speedHost, GameObject& race, GameObject& stats) {
    GameObject& main = *b.main;
    label(e, "title", main, Placement::at(kTop, {0, 40}, {1200, 130}), "airstrafe", 110.0f, ui::TextAlign::Center);
    // Who plays: the signed-in name, and where the rank picture goes.
    GameObject& badge = ui::makeRect(e, "playerBadge", main, Placement::at(kTopLeft, {40, 30}, {520, 90}));
    GameObject& rank = ui::makeRect(e, "rankImage", badge, Placement::at(kLeft, {0, 0}, {90, 90}));
    rank.addComponent<RanksManager>()._rankUI = engine::Ref<ui::Image>(&rank.addComponent<ui::Image>());
    label(e, "nickname", badge, Placement::at(kLeft, {110, 0}, {410, 60}), Globals::nickname, 38.0f);
    label(e, "subtitle", main, Placement::at(kTop, {0, 165}, {1200, 50}), "bunny hop against the clock", 34.0f,
          ui::TextAlign::Center)
        .color = kMuted;

    const vec2 size{520, 104};
    const float top = 270, step = 124;
    auto column = [&](float x, int row) { return Placement::at(kTopLeft, {x, top + step * static_cast<float>(row)}, size); };
    label(e, "playHeading", main, Placement::at(kTopLeft, {120, 215}, {520, 50}), "Play", 34.0f).color = kMuted;
    button(e, "classicButton", main, column(120, 0), "Classic", go(main, classic), kAccent);
    button(e, "speedrunButton", main, column(120, 1), "Speedrun and surf", go(main, speed));
    // The lobby connects when a multiplayer list opens.
    auto online = [menu = b.menu](std::function<void()> open) {
        return [menu, open = std::move(open)] {
            open();
            if (menu) menu->multiplayerEnter();
        };
    };
    button(e, "onlineClassicButton", main, column(120, 2), "Online classic", online(go(main, host)));
    button(e, "onlineSpeedButton", main, column(120, 3), "Online speedrun", online(go(main, speedHost)));
    button(e, "raceButton", main, column(120, 4), "Races", online(go(main, race)));

    label(e, "progressHeading", main, Placement::at(kTopLeft, {700, 215}, {520, 50}), "Progress", 34.0f).color = kMuted;
    button(e, "statisticsButton", main, column(700, 0), "Statistics", [menu = b.menu, main = ObjectRef(&main),
                                                                        stats = ObjectRef(&stats)] {
        main->setActive(false);
        stats->setActive(true);
        if (menu) menu->setStatisticsType(menu->stattisticType);  // fresh readouts
    });
    button(e, "syncButton", main, column(700, 1), "Synchronise records", go(main, *places.syncPanel));
    button(e, "settingsButton", main, column(700, 2), "Settings", go(main, *places.settingsPanel));
    button(e, "quitButton", main, column(700, 4), "Quit", [menu = b.menu] {
        if (menu) menu->gameExit();
    });

    label(e, "shopHeading", main, Placement::at(kTopLeft, {1280, 215}, {520, 50}), "Skins", 34.0f).color = kMuted;
    button(e, "cloudButton", main, column(700, 3), "Cloud save", go(main, *places.cloudPanel));
    // The economy's panels open in place of the main page and close
    // themselves; the main page comes back when they are all down.
    const engine::Ref<EconomyOverMain> keeper = places.economyOverMain;
    auto show = [keeper](const ObjectRef& panel) {
        return [panel, keeper] {
            if (!panel) return;
            panel->setActive(true);
            if (keeper) keeper->cover();
        };
    };
    button(e, "shopButton", main, column(1280, 0), "Case shop", show(places.shopPanel));
    button(e, "casesButton", main, column(1280, 1), "Open cases", show(places.casesPanel));
    button(e, "inventoryButton", main, column(1280, 2), "Inventory", show(places.inventoryPanel));
    button(e, "wheelButton", main, column(1280, 3), "Prize wheel", [wheel = places.wheel, keeper] {
        if (!wheel) return;
        wheel->openWheel();
        if (keeper && keeper->anyUp()) keeper->cover();
    });
    button(e, "chatMonitorButton", main, column(1280, 4), "Chat monitor", go(main, *places.chatMonitorPanel));

    // The picture carousel: a few map pictures turning in the corner by the title.
    GameObject& carousel = ui::makeRect(e, "karusel", main, Placement::at(kTopRight, {-60, 30}, {150, 150}));
    auto& karusel = carousel.addComponent<frontend::KaruselMaker>();
    karusel.shuffle = true;
    karusel.rotateSpeed = 20.0f;
    karusel.dir = {0.0f, 0.0f, 1.0f};  // in the screen's plane
    for (std::size_t i = 0; i < b.menu->map_names.size() && i < 6; ++i)
        karusel.sprites.push_back(b.menu->map_names[i]);
    karusel.itemTemplate = [&e](GameObject& parent) -> GameObject& {
        GameObject& item = ui::makeRect(e, "item", parent, Placement::fill());
        GameObject& frame = ui::makeRect(e, "frame", item, Placement::fill());
        GameObject& picture = ui::makeRect(e, "picture", frame, Placement::fill(10.0f));
        auto& image = picture.addComponent<ui::Image>();
        image.raycastTarget = false;
        image.color = ui::Color{0.95f, 0.65f, 0.15f, 0.2f};  // a tint under the picture
        item.setActive(false);
        return item;
    };

    // Links to the outside pages.
    const struct {
        const char* name;
        const char* text;
        void (menuManager::*open)();
    } links[] = {{"termsLink", "Terms of use", &menuManager::openTerms},
                 {"privacyLink", "Privacy policy", &menuManager::openPrivacy},
                 {"dmcaLink", "DMCA", &menuManager::openDMCA},
                 {"appStoreLink", "App Store", &menuManager::openAppStore},
                 {"playMarketLink", "Google Play", &menuManager::openPlayMarket},
                 {"vornexLink", "Vornex", &menuManager::openVornex}};
    float x = 120;
    for (const auto& link : links) {
        button(e, link.name, main, Placement::at(kBottomLeft, {x, -40}, {270, 70}), link.text,
               [menu = b.menu, open = link.open] {
                   if (menu) ((*menu).*open)();
               },
               ui::Color{0.1f, 0.12f, 0.18f, 0.9f});
        x += 285;
    }
}

// --- The map lists ------------------------------------------------------------------------

using ListKind = frontend::MapList;

struct ListDef {
    ListKind kind;
    const char* name;
    const char* title;
};

// A map entry's picture (art/, drawn from the map's own file) at its left;
// the caption starts right of it.
constexpr float kMapCaptionLeft = 210.0f;
void addMapPicture(engine::Engine& e, GameObject& entry, const std::string& scene) {
    GameObject& picture = ui::makeRect(e, "picture", entry, Placement::at(kLeft, {10, 0}, {180, 101}));
    auto& image = picture.addComponent<ui::Image>();
    image.sprite = "map_" + scene;
    image.raycastTarget = false;
}

GameObject& buildMapList(engine::Engine& e, Built& b, const ListDef& def) {
    menuManager& m = *b.menu;
    GameObject& list = page(e, def.name, *b.canvas, def.title, {});
    list.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(list, *b.main));
    const bool speed = def.kind == ListKind::SPSpeed || def.kind == ListKind::MPSpeed;
    const bool online = def.kind == ListKind::MPClassic || def.kind == ListKind::MPSpeed;

    // Surf runs are speedruns on the same maps, with the ramps live.
    engine::Ref<ui::Toggle> surf;
    if (speed)
        surf = engine::Ref<ui::Toggle>(
            &toggle(e, "surfToggle", list, Placement::at(kTopRight, {-40, 150}, {240, 80}), "Surf"));

    auto& tabs = def.kind == ListKind::SPClassic ? m.tab_SPclassic
                 : def.kind == ListKind::SPSpeed ? m.tab_SPspeed
                 : def.kind == ListKind::MPClassic ? m.tab_MPclassic
                                                    : m.tab_MPspeed;
    auto& toggles = def.kind == ListKind::SPClassic ? m.toggle_SPclassic
                    : def.kind == ListKind::SPSpeed ? m.toggle_SPspeed
                    : def.kind == ListKind::MPClassic ? m.toggle_MPclassic
                                                       : m.toggle_MPspeed;
    auto& recordTexts = def.kind == ListKind::SPClassic ? m.records
                        : def.kind == ListKind::SPSpeed ? m.records_sp
                        : def.kind == ListKind::MPClassic ? m.records_mp
                                                           : m.records_mpsp;

    // The difficulty tabs, and in the solo lists the downloadable maps' tab.
    const bool downloads = !online;
    const int tabCount = kMapTabs + (downloads ? 1 : 0);
    GameObject& toggleRow = ui::makeRect(e, "tabToggles", list, Placement::at(kTopLeft, {120, 150}, {1500, 80}));
    for (int k = 0; k < tabCount; ++k) {
        const std::string range = std::to_string(k * kMapsPerTab + 1) + "-" + std::to_string((k + 1) * kMapsPerTab);
        ui::Toggle& t = toggle(e, "tab_" + std::to_string(k), toggleRow,
                               Placement::at(kTopLeft, {static_cast<float>(k) * 250.0f, 0}, {235, 80}),
                               k < kMapTabs ? "Maps " + range : std::string("Download"));
        t.gameObject().findChild("Label")->getComponent<ui::Text>()->fontSize = 28.0f;
        toggles.emplace_back(&t);
        GameObject& tab = ui::makeRect(e, "tab_" + std::to_string(k), list, Placement::at(kTopLeft, {120, 260}, {1680, 780}));
        tabs.emplace_back(&tab);
        tab.setActive(k == 0);
        t.setIsOnWithoutNotify(k == 0);
    }
    // A tab toggle turned on shows its tab and turns the others off.
    for (int k = 0; k < tabCount; ++k) {
        toggles[static_cast<std::size_t>(k)]->onValueChanged.addListener([&tabs, &toggles, k, tabCount, menu = b.menu](bool on) {
            if (!menu) return;
            if (!on) {  // the chosen tab stays chosen
                toggles[static_cast<std::size_t>(k)]->setIsOnWithoutNotify(true);
                return;
            }
            for (int j = 0; j < tabCount; ++j) {
                if (ui::Toggle* other = toggles[static_cast<std::size_t>(j)].get(); other && j != k)
                    other->setIsOnWithoutNotify(false);
                if (GameObject* tab = tabs[static_cast<std::size_t>(j)].get()) tab->setActive(j == k);
            }
        });
    }

    if (downloads) {
        // Fetched on first play and kept for the rest of the game.
        GameObject& tab = *tabs.back().get();
        int row = 0;
        for (const core::MapInfo& map : core::allMaps()) {
            if (!core::isDownloadablePosition(map.buildPosition)) continue;
            const std::string scene(map.scene);
            const Placement at = Placement::at(
                kTopLeft, {static_cast<float>(row % 2) * 850.0f, static_cast<float>(row / 2) * 152.0f}, {820, 130});
            GameObject& mapButton = button(e, scene, tab, at, scene,
                                           [menu = b.menu, modes = b.modes, kind = def.kind, surf, k = kMapTabs, scene] {
                                               if (!menu || !modes) return;
                                               (modes.get()->*frontend::modeForMapButton(kind, surf && surf->isOn()))();
                                               modes->setDifficulty(k);
                                               menu->UpdateCurMap("maps/" + scene);
                                           });
            addMapPicture(e, mapButton, scene);
            GameObject* caption = mapButton.findChild("Text");
            caption->getComponent<ui::RectTransform>()->stretch(kMapCaptionLeft, 0, 300, 0);
            textOf(*caption)->align = ui::TextAlign::Left;
            textOf(*caption)->text = speed ? std::string(map.speedName) : scene;
            const float best = prefs::store().getFloat(speed ? core::keys::speedRecordKey(scene) : core::keys::classicRecordKey(scene));
            ui::Text& note = label(e, "record", mapButton, Placement::at(kRight, {-30, 0}, {280, 60}),
                                   best > 0.0f ? frontend::recordText(best) : "download", 36.0f, ui::TextAlign::Right);
            note.color = best > 0.0f ? kAccent : kMuted;
            ++row;
        }
    }

    auto& onlineTexts = def.kind == ListKind::MPClassic ? m.online_mp : m.online_mpsp;
    for (std::size_t i = 0; i < m.map_names.size(); ++i) {
        const int k = static_cast<int>(i) / kMapsPerTab, row = static_cast<int>(i) % kMapsPerTab;
        GameObject& tab = *tabs[static_cast<std::size_t>(k)].get();
        const std::string scene = m.map_names[i];
        const Placement at = Placement::at(kTopLeft, {static_cast<float>(row % 2) * 850.0f, static_cast<float>(row / 2) * 152.0f},
                                           {820, 130});
        GameObject& mapButton = button(
            e, scene, tab, at, scene,
            [menu = b.menu, modes = b.modes, kind = def.kind, surf, k, scene] {
                if (!menu || !modes) return;
                (modes.get()->*frontend::modeForMapButton(kind, surf && surf->isOn()))();
                modes->setDifficulty(k);
                menu->gameLoad(scene);
            });
        addMapPicture(e, mapButton, scene);
        GameObject* caption = mapButton.findChild("Text");
        caption->getComponent<ui::RectTransform>()->stretch(kMapCaptionLeft, 0, 300, 0);
        textOf(*caption)->align = ui::TextAlign::Left;
        textOf(*caption)->text = speed ? core::replace_MapID(scene) : scene;
        ui::Text& record =
            label(e, "record", mapButton, Placement::at(kRight, {-30, online ? -22.0f : 0.0f}, {280, 60}),
                  frontend::kNotPlayed, 40.0f, ui::TextAlign::Right);
        record.color = kAccent;
        recordTexts.emplace_back(&record);
        if (online) {
            ui::Text& count = label(e, "online", mapButton, Placement::at(kRight, {-30, 30}, {280, 44}), "0 online",
                                    28.0f, ui::TextAlign::Right);
            count.color = kMuted;
            onlineTexts.emplace_back(&count);
        }
    }
    // The search field: shows the entries whose scene name holds the typed text.
    auto& search = list.addComponent<frontend::mapsearchHandler>();
    for (const ObjectRef& tab : tabs) {
        search.tabs.push_back(tab);
        if (tab)
            for (GameObject* entry : tab->children()) search.maps_panel.emplace_back(entry);
    }
    for (const auto& t : toggles) search.tabToggles.push_back(t);
    ui::Text& note =
        label(e, "searchNote", list, Placement::at(kBottomLeft, {120, -14}, {1000, 56}), "", 30.0f);
    note.color = kAccent;
    search.note = engine::Ref<ui::Text>(&note);
    label(e, "searchLabel", list, Placement::at(kBottomRight, {-600, -14}, {180, 56}), "Search", 30.0f,
          ui::TextAlign::Right)
        .color = kMuted;
    GameObject& field = ui::makeRect(e, "searchField", list, Placement::at(kBottomRight, {-40, -14}, {540, 56}));
    auto& input = field.addComponent<ui::InputField>();
    input.characterLimit = 32;
    input.onValueChanged.addListener([handler = engine::Ref<frontend::mapsearchHandler>(&search)](const std::string& text) {
        if (handler) handler->updateSearch(text);
    });
    return list;
}

// --- All rooms: the lobby's plain list ---------------------------------------------------

struct RoomsPage {
    GameObject* page = nullptr;
    GameObject* content = nullptr;  // content_slot
    frontend::mapsearchHandler* search = nullptr;
    ui::Button* refresh = nullptr;
};

// Every room of the service, one row each, filtered by name; a row records
// the room and its map as the one chosen (spectatorConnect).
RoomsPage buildRoomsPage(engine::Engine& e, Built& b, GameObject& race) {
    RoomsPage out;
    GameObject& rooms = page(e, "rooms_panel", *b.canvas, "All rooms", {});
    rooms.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(rooms, race));
    out.page = &rooms;
    out.content = &ui::makeRect(e, "content_slot", rooms, Placement::at(kTop, {0, 170}, {1600, 760}));
    out.refresh = button(e, "roomsRefresh", rooms, Placement::at(kTopRight, {-180, 40}, {400, 90}), "Refresh", {})
                      .getComponent<ui::Button>();
    ui::Text& chosen = label(e, "roomsChosen", rooms, Placement::at(kBottomLeft, {100, -14}, {900, 56}),
                             "Choose a room", 30.0f);
    chosen.color = kMuted;
    spectatorConnect::chosen = [shown = engine::Ref<ui::Text>(&chosen)](const std::string& room, const std::string& map) {
        if (shown) shown->text = "Chosen: " + room + (map.empty() ? "" : " (" + map + ")");
    };
    out.search = &rooms.addComponent<frontend::mapsearchHandler>();
    label(e, "searchLabel", rooms, Placement::at(kBottomRight, {-600, -14}, {180, 56}), "Search", 30.0f,
          ui::TextAlign::Right)
        .color = kMuted;
    GameObject& field = ui::makeRect(e, "searchField", rooms, Placement::at(kBottomRight, {-40, -14}, {540, 56}));
    auto& input = field.addComponent<ui::InputField>();
    input.characterLimit = 32;
    input.onValueChanged.addListener([handler = engine::Ref<frontend::mapsearchHandler>(out.search)](const std::string& text) {
        if (handler) handler->updateSearch(text);
    });
    return out;
}

// Shown when going online is refused or fails (the lobby's error_func).
GameObject& buildOfflineNotice(engine::Engine& e, GameObject& canvas) {
    GameObject& notice = ui::makePanel(e, "onlineError", canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", notice, Placement::at(kCentre, {0, 0}, {1000, 420}), kCard);
    label(e, "message", card, Placement::at(kTop, {0, 60}, {900, 140}),
          "Could not go online.\nSign in and check the connection.", 40.0f, ui::TextAlign::Center);
    button(e, "okButton", card, Placement::at(kBottom, {0, -50}, {300, 90}), "OK",
           [n = ObjectRef(&notice)] {
               if (n) n->setActive(false);
           });
    notice.setActive(false);
    return notice;
}

// --- Races: the room screens' place --------------------------------------------------------

GameObject& buildRacePlace(engine::Engine& e, Built& b) {
    GameObject& race = page(e, "race_panel", *b.canvas, "Races", {});
    race.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(race, *b.main));
    menuManager& m = *b.menu;

    // New races: the mode buttons set the race mode, then open the panel.
    // Under the title and the balance, above the race list.
    button(e, "newClassicRace", race, Placement::at(kTopLeft, {260, 150}, {440, 90}), "New classic race",
           [menu = b.menu, modes = b.modes] {
               if (modes) modes->setMode_MP_RaceBhop();
               if (menu) menu->SelectRaceMode(0);
           });
    button(e, "newSpeedRace", race, Placement::at(kTopLeft, {720, 150}, {440, 90}), "New speed race",
           [menu = b.menu, modes = b.modes] {
               if (modes) modes->setMode_MP_RaceSpeed();
               if (menu) menu->SelectRaceMode(1);
           });

    const multiplayer::RoomScreens screens = multiplayer::buildRoomScreens(e, *b.canvas);
    // The lobby's race list sits on this page.
    screens.race_panel->setParent(&race, false);
    screens.race_notrooms->setParent(&race, false);
    m.createRoomPanel = ObjectRef(screens.createRoomPanel);
    m.pass_win = ObjectRef(screens.pass_win);
    m.createRoomButton = engine::Ref<ui::Button>(screens.createRoomButton);
    m.joinRoomButton = engine::Ref<ui::Button>(screens.joinRoomButton);
    m.createroom_NameField = engine::Ref<ui::InputField>(screens.createroom_NameField);
    m.createroom_PassField = engine::Ref<ui::InputField>(screens.createroom_PassField);
    screens.createroom_NameField->onValueChanged.addListener([menu = b.menu](const std::string&) {
        if (menu) menu->ValidateRoomName();
    });
    screens.createroom_PassField->onValueChanged.addListener([menu = b.menu](const std::string&) {
        if (menu) menu->ValidateRoomPass();
    });
    screens.createRoomButton->onClick.addListener([menu = b.menu] {
        if (menu) menu->CreateRoom();
    });
    ui::InputField* entered = screens.enteredpas;
    entered->onValueChanged.addListener([menu = b.menu, entered](const std::string&) {
        if (menu) menu->PassCheck(*entered);
    });
    screens.joinRoomButton->onClick.addListener([menu = b.menu, entered] {
        if (menu) menu->JoinRoom(entered->gameObject());
    });
    multiplayer::raceSlotTapped() = [menu = b.menu](GameObject& slot) {
        if (menu) menu->JoinRoom(slot);
    };

    // The map of a new race: the leaderboard maps in build order, stepped
    // through with two arrows (fifty would not fit an open list).
    GameObject& create = *screens.createRoomPanel;
    constexpr float kMapRow = 470;  // under the password field, clear of Create
    label(e, "mapLabel", create, Placement::at(kTopLeft, {100, kMapRow}, {180, 64}), "Map", 32.0f).color =
        kMuted;
    std::vector<std::string> names;
    for (int p = core::kFirstMapPosition; p <= core::kLastMapPosition; ++p) names.push_back(core::sceneAtPosition(p));
    ui::Text& shownMap = label(e, "raceMapName", create, Placement::at(kTopLeft, {390, kMapRow}, {420, 64}),
                               names.front(), 32.0f, ui::TextAlign::Center);
    auto step = [menu = b.menu, names, shown = engine::Ref<ui::Text>(&shownMap)](int by) {
        if (!menu || !shown) return;
        const auto at = std::find(names.begin(), names.end(), menu->roomMap);
        const int n = static_cast<int>(names.size());
        const int i = ((at == names.end() ? 0 : static_cast<int>(at - names.begin())) + by + n) % n;
        menu->SelectRaceMap(names[static_cast<std::size_t>(i)]);
        shown->text = names[static_cast<std::size_t>(i)];
    };
    button(e, "racePrevMap", create, Placement::at(kTopLeft, {300, kMapRow}, {80, 64}), "<",
           [step] { step(-1); });
    button(e, "raceNextMap", create, Placement::at(kTopLeft, {820, kMapRow}, {80, 64}), ">",
           [step] { step(1); });
    m.SelectRaceMap(names.front());
    return race;
}

// --- Statistics ------------------------------------------------------------------------------

GameObject& buildStatistics(engine::Engine& e, Built& b) {
    menuManager& m = *b.menu;
    GameObject& stats = page(e, "leaderboardPanel", *b.canvas, "Statistics", {});
    stats.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(stats, *b.main));
    m.leaderboardPanel = ObjectRef(&stats);

    GameObject& classic = button(e, "classicStats", stats, Placement::at(kTopRight, {-360, 130}, {300, 80}), "Classic", {},
                                 kAccent);
    GameObject& speed = button(e, "speedStats", stats, Placement::at(kTopRight, {-40, 130}, {300, 80}), "Speedrun", {});
    auto choose = [menu = b.menu, c = ObjectRef(&classic), s = ObjectRef(&speed)](int type) {
        if (!menu) return;
        menu->setStatisticsType(type);
        c->getComponent<ui::Image>()->color = type == 0 ? kAccent : kButton;
        s->getComponent<ui::Image>()->color = type == 0 ? kButton : kAccent;
    };
    classic.getComponent<ui::Button>()->onClick.addListener([choose] { choose(0); });
    speed.getComponent<ui::Button>()->onClick.addListener([choose] { choose(1); });
    label(e, "hint", stats, Placement::at(kTopLeft, {60, 150}, {1100, 50}),
          "Best times per map. A map opens its leaderboard, its time the splits.", 30.0f)
        .color = kMuted;
    frontend::StatisticsSplits& splits = buildSplitsCard(e, *b.canvas);
    b.splits = ObjectRef(&splits.gameObject());

    constexpr int kRows = 10;
    for (std::size_t i = 0; i < m.map_names.size(); ++i) {
        const int column = static_cast<int>(i) / kRows, row = static_cast<int>(i) % kRows;
        const std::string scene = m.map_names[i];
        GameObject& entry = button(
            e, "stat_" + scene, stats,
            Placement::at(kTopLeft, {60.0f + static_cast<float>(column) * 362.0f, 220.0f + static_cast<float>(row) * 82.0f},
                          {350, 74}),
            scene, [menu = b.menu, scene] {
                if (menu) menu->showStatistics(scene);
            });
        GameObject* caption = entry.findChild("Text");
        caption->getComponent<ui::RectTransform>()->stretch(14, 0, 116, 0);
        textOf(*caption)->align = ui::TextAlign::Left;
        textOf(*caption)->fontSize = 24.0f;
        m.leaderboard_names.emplace_back(textOf(*caption));
        // The time opens the splits of the run that made it.
        GameObject& time = button(
            e, "splitsButton", entry, Placement::at(kRight, {-6, 0}, {104, 58}), frontend::kNotPlayedShort,
            [menu = b.menu, s = engine::Ref(&splits), scene] {
                if (menu && s) s->showFor(scene, menu->stattisticType);
            },
            kTimeChip);
        ui::Text& record = *textOf(*time.findChild("Text"));
        record.fontSize = 24.0f;
        record.color = kAccent;
        m.records_leaderboard.emplace_back(&record);
    }

    // Why no leaderboard can be shown; the provider's texts.
    auto explain = [&](const char* name, const char* text) -> GameObject& {
        GameObject& screen = ui::makePanel(e, name, *b.canvas, Placement::fill(), ui::colors::dim);
        GameObject& card = ui::makePanel(e, "card", screen, Placement::at(kCentre, {0, 0}, {1100, 500}), kCard);
        label(e, "message", card, Placement::at(kTop, {0, 60}, {980, 240}), text, 40.0f, ui::TextAlign::Center);
        button(e, "okButton", card, Placement::at(kBottom, {0, -50}, {360, 100}), "OK", go(screen, stats), kAccent);
        screen.setActive(false);
        return screen;
    };
    m.statsPanel1 = ObjectRef(&explain("statsPanel1", "You are not connected to Google Play Game Services."));
    m.statsPanel2 =
        ObjectRef(&explain("statsPanel2", "You need to enable \"Use Google Play Game Services\" in Settings."));
    return stats;
}

// --- Settings ------------------------------------------------------------------------------

void buildControlChooser(engine::Engine& e, Built& b, GameObject& settings) {
    menuManager& m = *b.menu;
    GameObject& chooser = ui::makePanel(e, "selectControls", *b.canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", chooser, Placement::at(kCentre, {0, 0}, {1000, 560}), kCard);
    label(e, "title", card, Placement::at(kTop, {0, 40}, {900, 80}), "Controls", 56.0f, ui::TextAlign::Center);
    const struct {
        const char* name;
        const char* text;
        int id;
        ObjectRef menuManager::*mark;
    } schemes[] = {{"buttonsScheme", "Strafe buttons", 0, &menuManager::check_buttons},
                   {"joystickScheme", "Joystick and jump", 1, &menuManager::check_joystick}};
    float y = 160;
    for (const auto& s : schemes) {
        GameObject& choice = button(e, s.name, card, Placement::at(kTop, {0, y}, {760, 110}), s.text,
                                    [menu = b.menu, id = s.id] {
                                        if (menu) menu->setControls(id);
                                    });
        GameObject& mark = ui::makePanel(e, "check", choice, Placement::at(kRight, {-30, 0}, {50, 50}), kAccent);
        m.*s.mark = ObjectRef(&mark);
        y += 140;
    }
    button(e, "doneButton", card, Placement::at(kBottom, {0, -30}, {300, 90}), "Done", go(chooser, settings), kAccent);
    m.selectControls = ObjectRef(&chooser);
}

// The desktop keys: one row per action, its key on a button that takes
// the next key pressed (Escape gives up). Stored beside the other controls.
GameObject& buildKeysPanel(engine::Engine& e, Built& b, GameObject& settings) {
    GameObject& panel = ui::makePanel(e, "keysPanel", *b.canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", panel, Placement::at(kCentre, {0, 20}, {1100, 880}), kCard);
    label(e, "title", card, Placement::at(kTop, {0, 20}, {900, 70}), "Keys", 52.0f, ui::TextAlign::Center);
    struct Row {
        std::string id;
        engine::Ref<ui::Text> shown;
    };
    auto rows = std::make_shared<std::vector<Row>>();
    auto refresh = [rows] {
        for (const Row& r : *rows) {
            if (!r.shown) continue;
            for (const run::controls::KeyAction& a : run::controls::keyActions())
                if (a.id == r.id) {
                    const std::string key = run::controls::storedKey(a);
                    r.shown->text = key.empty() ? std::string("none") : key;
                }
        }
    };
    float y = 100;
    for (const run::controls::KeyAction& a : run::controls::keyActions()) {
        const std::string caption = a.fixedKey.empty() ? a.label : a.label + " (also " + a.fixedKey + ")";
        label(e, "label_" + a.id, card, Placement::at(kTopLeft, {80, y}, {560, 64}), caption, 32.0f).color =
            kMuted;
        GameObject& key = ui::makeRect(e, "key_" + a.id, card, Placement::at(kTopLeft, {700, y}, {320, 64}));
        key.addComponent<ui::Image>().color = kButton;
        auto& capture = key.addComponent<ui::KeyCapture>();
        ui::Text& shown = label(e, "Text", key, Placement::fill(), "", 30.0f, ui::TextAlign::Center);
        rows->push_back({a.id, engine::Ref<ui::Text>(&shown)});
        capture.onListen.addListener([text = engine::Ref<ui::Text>(&shown)] {
            if (text) text->text = "Press a key...";
        });
        capture.onKey.addListener([refresh, id = a.id](const std::string& name) {
            run::controls::setKey(id, name);
            refresh();
        });
        capture.onCancel.addListener(refresh);
        y += 72;
    }
    refresh();
    button(e, "doneButton", card, Placement::at(kBottom, {0, -30}, {300, 80}), "Done", go(panel, settings),
           kAccent);
    panel.setActive(false);
    return panel;
}

void buildGraphicsOptions(engine::Engine& e, Built& b, MenuScene& out) {
    GameObject& holder = e.createObject("OptionsManager");
    OptionsManager& o = holder.addComponent<OptionsManager>();
    out.options = engine::Ref<OptionsManager>(&o);
    const engine::Ref<OptionsManager> options = out.options;

    GameObject& panel = ui::makePanel(e, "PanelOptions", *b.canvas, Placement::fill(), ui::colors::dim);
    o.PanelOptions = ObjectRef(&panel);
    GameObject& card = ui::makePanel(e, "card", panel, Placement::at(kCentre, {0, 0}, {1500, 860}), kCard);
    label(e, "title", card, Placement::at(kTop, {0, 30}, {1000, 80}), "Graphics options", 56.0f, ui::TextAlign::Center);

    label(e, "qualityLabel", card, Placement::at(kTopLeft, {60, 140}, {600, 50}), "Quality", 34.0f).color = kMuted;
    GameObject& presets = ui::makeRect(e, "PanelGraphcsButtons", card, Placement::at(kTopLeft, {60, 200}, {1380, 100}));
    o.PanelGraphcsButtons = ObjectRef(&presets);
    const auto& names = services::graphics().qualityNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        button(e, "Button" + names[i], presets, Placement::at(kTopLeft, {static_cast<float>(i) * 230.0f, 0}, {215, 90}),
               names[i], [options, name = names[i]] {
                   if (options) options->GrafikAyarla(name);
               });

    label(e, "aaLabel", card, Placement::at(kTopLeft, {60, 330}, {600, 50}), "Anti-aliasing", 34.0f).color = kMuted;
    GameObject& aa = ui::makeRect(e, "PanelAAButtons", card, Placement::at(kTopLeft, {60, 390}, {1380, 100}));
    o.PanelAAButtons = ObjectRef(&aa);
    const struct {
        const char* samples;
        const char* text;
    } counts[] = {{"0", "Off"}, {"2", "2x"}, {"4", "4x"}, {"8", "8x"}};
    float x = 0;
    for (const auto& c : counts) {
        button(e, c.samples, aa, Placement::at(kTopLeft, {x, 0}, {215, 90}), c.text, [options, s = std::string(c.samples)] {
            if (options) options->On_OptionsAADegistir(s);
        });
        x += 230;
    }

    GameObject& shadow = button(e, "shadowButton", card, Placement::at(kTopLeft, {60, 530}, {420, 100}), "Shadows On",
                                [options] {
                                    if (options) options->On_GolgeClicked();
                                });
    o.imgBtnShadow = refOf<ui::Image>(shadow);
    o.txtBtnShadow = refOf<ui::Text>(*shadow.findChild("Text"));

    GameObject& sens = ui::makeSlider(e, "sldSensivitySlider", card, Placement::at(kTopLeft, {560, 560}, {560, 60}), 0.1f,
                                      5.0f, 1.0f, "Sensitivity");
    o.sldSensivitySlider = refOf<ui::Slider>(sens);
    sens.getComponent<ui::Slider>()->onValueChanged.addListener([options](float) {
        if (options) options->On_SensivitySlider();
    });
    o.txtSensivity = engine::Ref<ui::Text>(
        &label(e, "txtSensivity", card, Placement::at(kTopLeft, {1140, 545}, {120, 90}), "1.00", 36.0f));
    button(e, "sensitivityReset", card, Placement::at(kTopLeft, {1270, 545}, {170, 90}), "Reset", [options] {
        if (options) options->On_SensivityResetClicked();
    });
    button(e, "closeButton", card, Placement::at(kBottom, {0, -40}, {360, 100}), "Close", [options] {
        if (options) options->On_OptionsPanelKapat();
    }, kAccent);
}

GameObject& buildSettings(engine::Engine& e, Built& b, MenuScene& out) {
    menuManager& m = *b.menu;
    GameObject& settings = page(e, "settingsPanel", *b.canvas, "Settings", {});
    settings.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(settings, *b.main));
    out.settingsPanel = ObjectRef(&settings);

    // Sliders with their steppers and readouts.
    const struct {
        const char* name;
        const char* text;
        const char* handler;
        float min, max;
        engine::Ref<ui::Slider> menuManager::*slider;
        engine::Ref<ui::Text> menuManager::*readout;
        void (menuManager::*set)(float);
    } sliders[] = {
        {"sensitivity", "Look sensitivity", "setSensitivity", 0.5f, 10.0f, &menuManager::slider_sensitivity,
         &menuManager::text_sensitivity, &menuManager::setSensitivity},
        {"fieldofview", "Field of view", "setFieldofview", 40.0f, 120.0f, &menuManager::slider_fieldofview,
         &menuManager::text_fieldofview, &menuManager::setFieldofview},
        {"cameratilt", "Camera tilt", "setCameratilt", 0.0f, 60.0f, &menuManager::slider_cameratilt,
         &menuManager::text_cameratilt, &menuManager::setCameratilt},
    };
    float y = 150;
    for (const auto& s : sliders) {
        GameObject& row = ui::makeRect(e, std::string(s.name) + "Row", settings, Placement::at(kTopLeft, {100, y}, {860, 105}));
        label(e, "label", row, Placement::at(kTopLeft, {0, 0}, {600, 44}), s.text, 32.0f).color = kMuted;
        button(e, "minus", row, Placement::at(kBottomLeft, {0, 0}, {70, 60}), "-", [menu = b.menu, h = std::string(s.handler)] {
            if (menu) menu->setMinus(h);
        });
        GameObject& slider = ui::makeSlider(e, std::string("slider_") + s.name, row,
                                            Placement::at(kBottomLeft, {90, 0}, {540, 60}), s.min, s.max, s.min, "");
        slider.findChild("Label")->setActive(false);
        // Dragging stores the value as a zero step would.
        slider.getComponent<ui::Slider>()->onValueChanged.addListener([menu = b.menu, set = s.set](float) {
            if (menu) ((*menu).*set)(0.0f);
        });
        m.*s.slider = refOf<ui::Slider>(slider);
        button(e, "plus", row, Placement::at(kBottomLeft, {650, 0}, {70, 60}), "+", [menu = b.menu, h = std::string(s.handler)] {
            if (menu) menu->setPlus(h);
        });
        m.*s.readout = engine::Ref<ui::Text>(
            &label(e, "readout", row, Placement::at(kBottomLeft, {740, 0}, {120, 60}), "0", 36.0f));
        y += 115;
    }

    // Low enough that the open list of six levels stays on screen.
    label(e, "qualityLabel", settings, Placement::at(kTopLeft, {100, 505}, {300, 64}), "Quality", 32.0f).color = kMuted;
    GameObject& quality = ui::makeRect(e, "dropdown_quality", settings, Placement::at(kTopLeft, {330, 505}, {400, 64}));
    quality.addComponent<ui::Image>().color = kButton;
    auto& dropdown = quality.addComponent<ui::Dropdown>();
    dropdown.setOptions(services::graphics().qualityNames());
    dropdown.onValueChanged.addListener([menu = b.menu](int value) {
        if (menu) menu->setQuality(value);
    });
    m.dropdown_quality = engine::Ref<ui::Dropdown>(&dropdown);

    // The volumes, in whole per cent; the sound device reads them at each clip.
    const struct {
        const char* name;
        const char* text;
        engine::Ref<ui::Slider> menuManager::*slider;
        engine::Ref<ui::Text> menuManager::*readout;
        void (menuManager::*set)();
    } volumes[] = {
        {"volumeMaster", "Master volume", &menuManager::slider_volumeMaster, &menuManager::text_volumeMaster,
         &menuManager::setVolumeMaster},
        {"volumeEffects", "Effects volume", &menuManager::slider_volumeEffects, &menuManager::text_volumeEffects,
         &menuManager::setVolumeEffects},
        {"volumeAnnouncer", "Announcer volume", &menuManager::slider_volumeAnnouncer,
         &menuManager::text_volumeAnnouncer, &menuManager::setVolumeAnnouncer},
    };
    y = 590;
    for (const auto& v : volumes) {
        GameObject& row = ui::makeRect(e, std::string(v.name) + "Row", settings, Placement::at(kTopLeft, {100, y}, {860, 60}));
        label(e, "label", row, Placement::at(kLeft, {0, 0}, {300, 60}), v.text, 28.0f).color = kMuted;
        GameObject& slider = ui::makeSlider(e, std::string("slider_") + v.name, row,
                                            Placement::at(kLeft, {310, 0}, {370, 56}), 0.0f, 100.0f, 100.0f, "");
        slider.findChild("Label")->setActive(false);
        slider.getComponent<ui::Slider>()->setWholeNumbers(true);
        slider.getComponent<ui::Slider>()->onValueChanged.addListener([menu = b.menu, set = v.set](float) {
            if (menu) ((*menu).*set)();
        });
        m.*v.slider = refOf<ui::Slider>(slider);
        m.*v.readout = engine::Ref<ui::Text>(
            &label(e, "readout", row, Placement::at(kLeft, {740, 0}, {120, 60}), "100 %", 32.0f));
        y += 72;
    }

    button(e, "controlsButton", settings, Placement::at(kTopLeft, {100, 810}, {400, 90}), "Controls...",
           [menu = b.menu] {
               if (menu && menu->selectControls) menu->selectControls->setActive(true);
           });

    // Mouse steering on a desktop (the joystick scheme's axis follows the captured mouse).
    GameObject& mouseRow = ui::makeRect(e, "mouseRow", settings, Placement::at(kTopLeft, {100, 920}, {860, 105}));
    label(e, "label", mouseRow, Placement::at(kTopLeft, {0, 0}, {700, 44}), "Mouse steering (joystick scheme)", 32.0f).color =
        kMuted;
    GameObject& mouse = ui::makeSlider(e, "slider_mouse", mouseRow, Placement::at(kBottomLeft, {90, 0}, {540, 60}),
                                       run::controls::kMouseSensitivityMin, run::controls::kMouseSensitivityMax,
                                       run::controls::storedMouseSensitivity(), "");
    mouse.findChild("Label")->setActive(false);
    ui::Text& mouseReadout = label(e, "readout", mouseRow, Placement::at(kBottomLeft, {740, 0}, {120, 60}),
                                   frontend::generalNumber(run::controls::storedMouseSensitivity()), 36.0f);
    mouse.getComponent<ui::Slider>()->onValueChanged.addListener([readout = engine::Ref<ui::Text>(&mouseReadout)](float v) {
        const float stored = run::controls::setMouseSensitivity(v);
        if (readout) readout->text = frontend::generalNumber(stored);
    });

    // The on/off settings.
    const struct {
        const char* name;
        const char* text;
        engine::Ref<ui::Toggle> menuManager::*toggle;
        void (menuManager::*set)();
    } toggles[] = {
        {"toggle_showhands", "Show hands", &menuManager::toggle_showhands, &menuManager::setShowhands},
        {"toggle_showFPS", "Frame counter", &menuManager::toggle_showFPS, &menuManager::setShowFPS},
        {"toggle_useSwipe", "Look by swiping", &menuManager::toggle_useSwipe, &menuManager::setUseSwipe},
        {"toggle_useGyro", "Look by gyroscope", &menuManager::toggle_useGyro, &menuManager::setUseGyro},
        {"toggle_enableChat", "Chat in maps", &menuManager::toggle_enableChat, &menuManager::setShowchat},
        {"toggle_enableSound", "Sound", &menuManager::toggle_enableSound, &menuManager::setSound},
        {"toggle_enableSoundSp", "Announcer zones", &menuManager::toggle_enableSoundSp, &menuManager::setSoundSp},
        {"toggle_enableSpeed", "Speed readout", &menuManager::toggle_enableSpeed, &menuManager::setSpeed},
        {"toggle_enableVibro", "Vibration", &menuManager::toggle_enableVibro, &menuManager::setVibro},
        {"toggle_enableAutoR", "Automatic restart", &menuManager::toggle_enableAutoR, &menuManager::setAutoR},
        {"toggle_speedEffect", "Speed lines", &menuManager::toggle_speedEffect, &menuManager::setSpeedEffect},
    };
    int i = 0;
    for (const auto& t : toggles) {
        const float tx = 1040.0f + static_cast<float>(i % 2) * 420.0f, ty = 170.0f + static_cast<float>(i / 2) * 88.0f;
        ui::Toggle& w = toggle(e, t.name, settings, Placement::at(kTopLeft, {tx, ty}, {400, 76}), t.text,
                               [menu = b.menu, set = t.set] {
                                   if (menu) ((*menu).*set)();
                               });
        m.*t.toggle = engine::Ref<ui::Toggle>(&w);
        ++i;
    }
    // The provider toggle and the provider's texts (platformManager writes them).
    ui::Toggle& gpgs = toggle(e, "toggle_useGPGS", settings, Placement::at(kTopLeft, {1040, 720}, {820, 80}),
                              "Use Google Play Game Services", [menu = b.menu] {
                                  if (menu) menu->setUseGPGS();
                              });
    m.toggle_useGPGS = engine::Ref<ui::Toggle>(&gpgs);
    label(e, "descr_text", settings, Placement::at(kTopLeft, {1040, 810}, {820, 100}),
          "Google Play Game Services is required for Leaderboards, Achievements and Multiplayer.", 28.0f)
        .color = kMuted;
    return settings;
}

// --- Places for the other screens ------------------------------------------------------------

// Record synchronisation: the page explains, "Synchronise" shows the
// progress (the synchronisation object, which hides itself when done) and
// starts or resumes the pass; "Stop" ends it at the next board.
GameObject& buildSyncPage(engine::Engine& e, Built& b) {
    menuManager& m = *b.menu;
    GameObject& p = page(e, "syncPanel", *b.canvas, "Synchronise records", {});
    p.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(p, *b.main));
    ui::Text& about = label(e, "about", p, Placement::at(kTop, {0, 200}, {1400, 160}),
                            "Your best times on the leaderboards replace the records on this device, map by map.",
                            40.0f, ui::TextAlign::Center);
    ui::Text& error = label(e, "error", p, Placement::at(kTop, {0, 200}, {1400, 160}),
                            "You are not connected to Google Play Game Services.", 40.0f, ui::TextAlign::Center);
    error.color = kAccent;
    error.gameObject().setActive(false);

    GameObject& progress = ui::makeRect(e, "SyncronizatorObj", p, Placement::at(kTop, {0, 420}, {900, 300}));
    auto& sync = progress.addComponent<Sunchronization>();
    sync.SyncValueText = engine::Ref<ui::Text>(
        &label(e, "SyncValueText", progress, Placement::at(kTop, {0, 0}, {900, 140}), "0%", 96.0f, ui::TextAlign::Center));
    sync.ErrorObj = {ObjectRef(&error.gameObject()), ObjectRef(&about.gameObject())};
    const engine::Ref<Sunchronization> syncRef(&sync);
    button(e, "stopButton", progress, Placement::at(kBottom, {0, 0}, {360, 100}), "Stop", [syncRef] {
        if (syncRef) syncRef->AutoDistruct();
    });
    progress.setActive(false);
    m.SyncronizatorObj = ObjectRef(&progress);

    button(e, "syncStart", p, Placement::at(kBottom, {0, -80}, {520, 110}), "Synchronise",
           [syncRef, holder = ObjectRef(&progress)] {
               if (!syncRef || !holder) return;
               holder->setActive(true);
               syncRef->Sync();
           },
           kAccent);
    return p;
}

// The chat monitor: every map's chat channel watched at once, one shown at
// a time, picked with the slider.
GameObject& buildChatMonitorPage(engine::Engine& e, Built& b) {
    menuManager& m = *b.menu;
    GameObject& p = page(e, "chatMonitorPanel", *b.canvas, "Chat monitor", {});
    p.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(p, *b.main));
    label(e, "hint", p, Placement::at(kTopLeft, {120, 150}, {1400, 50}),
          "Every map's chat, watched at once. Slide to the map to read.", 30.0f)
        .color = kMuted;
    const float last = static_cast<float>(std::max<std::size_t>(m.map_names.size(), 1) - 1);
    GameObject& slider = ui::makeSlider(e, "monitorSlider", p, Placement::at(kTopLeft, {120, 250}, {900, 60}),
                                        0.0f, last, 0.0f, "");
    GameObject& caption = *slider.findChild("Label");
    caption.getComponent<ui::RectTransform>()->place({1.0f, 0.5f}, {30.0f, 0.0f}, {350.0f, 60.0f},
                                                     {0.0f, 0.5f});
    caption.getComponent<ui::Text>()->align = ui::TextAlign::Left;
    caption.getComponent<ui::Text>()->fontSize = 36.0f;
    GameObject& area = ui::makeRect(e, "monitorWindows", p, Placement::at(kTopLeft, {120, 400}, {1680, 640}));
    // The uptime timer's controls: a mark, and the time since it (a restart
    // of the device in between counts from the restart).
    auto timer = [&e]() -> economy::TimerController* {
        return e.findObjectOfType<economy::TimerController>(true);
    };
    label(e, "windowsLabel", p, Placement::at(kTopLeft, {120, 345}, {1200, 50}),
          "This map's chat: the box at the top writes to it", 30.0f)
        .color = kMuted;
    ui::Text& elapsed = label(e, "timerReadout", p, Placement::at(kTopRight, {-40, 310}, {450, 56}),
                              "No mark", 30.0f, ui::TextAlign::Right);
    elapsed.color = kMuted;
    const engine::Ref<ui::Text> readout(&elapsed);
    button(e, "markTimeButton", p, Placement::at(kTopRight, {-270, 220}, {220, 80}), "Mark time",
           [timer, readout] {
               if (economy::TimerController* t = timer()) t->SetLastTime();
               if (readout) readout->text = "Marked";
           });
    button(e, "sinceMarkButton", p, Placement::at(kTopRight, {-40, 220}, {220, 80}), "Since mark",
           [timer, readout] {
               economy::TimerController* t = timer();
               if (!t || !readout) return;
               readout->text =
                   t->UpdateTimer()
                       ? frontend::generalNumber(static_cast<float>(t->GetTimerValue()) / 1000.0f) +
                             " s since the mark"
                       : std::string("No mark");
           });
    m.chatbotArea = ObjectRef(&area);
    auto& view = p.addComponent<ChatMonitorPage>();
    view.menu = b.menu;
    view.slider = refOf<ui::Slider>(slider);
    return p;
}

// The notice the version check shows when a newer build is out.
GameObject& buildUpdateNotice(engine::Engine& e, GameObject& canvas) {
    GameObject& notice = ui::makePanel(e, "updateNotice", canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", notice, Placement::at(kCentre, {0, 0}, {1000, 420}), kCard);
    label(e, "message", card, Placement::at(kTop, {0, 60}, {900, 160}), "A new version of airstrafe is available.", 44.0f,
          ui::TextAlign::Center);
    button(e, "okButton", card, Placement::at(kBottom, {0, -50}, {320, 100}), "OK", [n = ObjectRef(&notice)] {
        if (n) n->setActive(false);
    }, kAccent);
    notice.setActive(false);
    return notice;
}

// Cloud save: the player's BP, cases, rank and inventories to the cloud and
// back; the two buttons and the progress panel are cloud save's own.
GameObject& buildCloudPage(engine::Engine& e, Built& b, MenuScene& out) {
    GameObject& p = page(e, "cloudPanel", *b.canvas, "Cloud save", {});
    p.findChild("backButton")->getComponent<ui::Button>()->onClick.addListener(go(p, *b.main));
    label(e, "about", p, Placement::at(kTop, {0, 240}, {1400, 200}),
          "Save your Bunny Points, cases, rank and skins to your account, or load them on another device. "
          "Loading replaces what this device holds.",
          40.0f, ui::TextAlign::Center);
    remote::CloudSaveUiOptions placement;
    placement.anchor = {0.5f, 0.65f};
    out.cloud = engine::Ref<cloudsaveManager>(&remote::buildCloudSaveUi(e, p, placement));
    return p;
}

void ensureMenuChat(engine::Engine& e) {
    // The chat window lives in the menu and is carried into map scenes.
    if (e.findIncludingInactive("CanvasChat")) return;
    GameObject& chat = ui::makeCanvas(e, "CanvasChat", 10);
    chat.addComponent<services::ChatPanel>();
    GameObject& window = ui::makePanel(e, "chatWindow", chat, Placement::at({1, 0}, {-30, 170}, {640, 700}));
    window.setActive(false);
    e.dontDestroyOnLoad(chat);
}

}  // namespace

std::string mapButtonPath(const std::string& list, int tab, const std::string& scene) {
    return std::string(kCanvas) + "/" + list + "/tab_" + std::to_string(tab) + "/" + scene;
}

MenuScene buildMenuScene(engine::Engine& e) {
    MenuScene out;
    Built b;
    // The menu starts before the mode manager, which clears the flags the
    // menu reads to reopen the list the player came from.
    GameObject& menuObject = e.createObject("menuManager");
    menuManager& m = menuObject.addComponent<menuManager>();
    b.menu = engine::Ref<menuManager>(&m);
    out.menu = b.menu;
    GameObject& modeObject = e.createObject("modeManager");
    b.modes = engine::Ref<modeManager>(&modeObject.addComponent<modeManager>());
    out.modes = b.modes;
    // The menu's reader downloads the configuration that map scenes read;
    // the version check beside it reads "Versions" once it has.
    GameObject& reader = e.createObject("ExcelParser");
    reader.addComponent<remote::ExcelParser>().mapparser = false;
    auto& versions = reader.addComponent<UpdatesCheker>();

    for (const core::MapInfo& map : core::allMaps())
        if (map.buildPosition >= core::kFirstMapPosition && static_cast<int>(m.map_names.size()) < core::kLeaderboardMapCount)
            m.map_names.emplace_back(map.scene);
    m.map_chatids.assign(m.map_names.size(), core::settings().chatIds[0]);

    GameObject& canvas = ui::makeCanvas(e, kCanvas, 0);
    ui::makePanel(e, "backdrop", canvas, Placement::fill(), kBackdrop);
    b.canvas = &canvas;
    out.canvas = ObjectRef(&canvas);

    // The main page first, so the pages (hidden until opened) draw over it.
    GameObject& main = ui::makePanel(e, "mainmenu_panel", canvas, Placement::fill(), ui::colors::clear);
    b.main = &main;
    GameObject& classic = buildMapList(e, b, {ListKind::SPClassic, "bhopclassic_panel", "Classic"});
    GameObject& speed = buildMapList(e, b, {ListKind::SPSpeed, "bhopspeed_panel", "Speedrun"});
    GameObject& host = buildMapList(e, b, {ListKind::MPClassic, "bhopHost_panel", "Online classic"});
    GameObject& speedHost = buildMapList(e, b, {ListKind::MPSpeed, "speedHost_panel", "Online speedrun"});
    GameObject& race = buildRacePlace(e, b);
    GameObject& stats = buildStatistics(e, b);
    GameObject& settings = buildSettings(e, b, out);
    out.syncPanel = ObjectRef(&buildSyncPage(e, b));
    GameObject& cloudPage = buildCloudPage(e, b, out);
    GameObject& monitorPage = buildChatMonitorPage(e, b);
    out.chatMonitorPanel = ObjectRef(&monitorPage);
    out.cloudPanel = ObjectRef(&cloudPage);
    // The economy: the BP text (top right, over every page) and its panels.
    const economy::EconomyPanels economyPanels = economy::buildEconomyPanels(e, canvas);
    // The balance draws over every page and popup, so it shows wherever BP is spent.
    GameObject& balance = ui::makeCanvas(e, "balanceCanvas", 5);
    economyPanels.bpText->setParent(&balance, false);
    m.shop_manager = ObjectRef(economyPanels.root);
    out.shopPanel = ObjectRef(economyPanels.shopPanel);
    out.casesPanel = ObjectRef(economyPanels.casePanel);
    out.inventoryPanel = ObjectRef(economyPanels.inventoryPanel);
    out.wheel = engine::Ref<economy::roulleteManager>(economyPanels.wheel);
    auto& overMain = canvas.addComponent<EconomyOverMain>();
    overMain.main = ObjectRef(&main);
    overMain.panels = {ObjectRef(economyPanels.shopPanel), ObjectRef(economyPanels.inventoryPanel),
                       ObjectRef(economyPanels.casePanel), ObjectRef(economyPanels.dropPanel)};
    overMain.holders = {ObjectRef(economyPanels.openings), ObjectRef(economyPanels.wheelParent)};
    out.economyOverMain = engine::Ref<EconomyOverMain>(&overMain);
    // What cloud save refreshes after a load (the others join with their parts).
    if (cloudsaveManager* cloud = out.cloud.get()) {
        cloud->_invManager = engine::Ref<engine::Component>(economyPanels.inventory);
        cloud->_caseManager = engine::Ref<engine::Component>(economyPanels.cases);
        cloud->_shopManager = engine::Ref<engine::Component>(economyPanels.shop);
        cloud->_modeManager = engine::Ref<engine::Component>(b.modes.get());
    }
    buildMainPage(e, b, out, classic, speed, host, speedHost, race, stats);
    m.mainmenu_panel = ObjectRef(&main);
    m.bhopclassic_panel = ObjectRef(&classic);
    m.bhopspeed_panel = ObjectRef(&speed);
    m.bhopHost_panel = ObjectRef(&host);
    m.speedHost_panel = ObjectRef(&speedHost);
    m.race_panel = ObjectRef(&race);

    buildControlChooser(e, b, settings);
    GameObject& keysPanel = buildKeysPanel(e, b, settings);
    button(e, "keysButton", settings, Placement::at(kTopLeft, {1040, 930}, {430, 100}), "Desktop keys...",
           [panel = ObjectRef(&keysPanel)] {
               if (panel) panel->setActive(true);
           });
    buildGraphicsOptions(e, b, out);
    button(e, "graphicsButton", settings, Placement::at(kTopLeft, {530, 810}, {430, 90}), "Graphics options...",
           [panel = out.options->PanelOptions] {
               if (panel) panel->setActive(true);
           });

    // The lobby: online player counts in the online lists and the race list
    // of the race page.
    GameObject& lobbyObject = e.createObject("multiplayerManager");
    auto& lobby = lobbyObject.addComponent<multiplayerManager>();
    lobby.map_names = m.map_names;
    // The maps' pictures (art/), in the lobby's order.
    lobby.MPMap_sprites.assign(core::kLeaderboardMapCount, std::string());
    for (const core::MapInfo& map : core::allMaps())
        if (const int i = core::MPMap_spriteIndex(map.scene); i >= 0 && i < core::kLeaderboardMapCount)
            lobby.MPMap_sprites[static_cast<std::size_t>(i)] = "map_" + std::string(map.scene);
    lobby.online_mp = m.online_mp;
    lobby.online_mpsp = m.online_mpsp;
    lobby.EP = engine::Ref<remote::ExcelParser>(reader.getComponent<remote::ExcelParser>());
    lobby.race_panel = ObjectRef(race.findChild("race_panel"));
    lobby.race_notrooms = ObjectRef(race.findChild("race_notrooms"));
    // The all-rooms page, opened from the race page; its slots go to the search.
    const RoomsPage rooms = buildRoomsPage(e, b, race);
    lobby.content_slot = ObjectRef(rooms.content);
    lobby.mapsearch_h = [search = engine::Ref<frontend::mapsearchHandler>(rooms.search)](
                            const std::vector<ObjectRef>& slots) {
        if (!search) return;
        search->maps_panel.assign(slots.begin(), slots.end());
        search->updateSearch("");
    };
    auto lobbyRef = engine::Ref<multiplayerManager>(&lobby);
    rooms.refresh->onClick.addListener([lobbyRef] {
        if (lobbyRef) lobbyRef->refreshPause();
    });
    button(e, "allRoomsButton", race, Placement::at(kTopRight, {-1060, 40}, {400, 90}), "All rooms",
           [lobbyRef, from = ObjectRef(&race), to = ObjectRef(rooms.page)] {
               if (from) from->setActive(false);
               if (to) to->setActive(true);
               if (lobbyRef) lobbyRef->multiplayerRefresh();
           });
    // Connecting shows the loading cover; a refusal or failure the notice.
    GameObject& connecting = ui::makePanel(e, "loading_panel", canvas, Placement::fill(), ui::colors::dim);
    label(e, "loadingText", connecting, Placement::at(kCentre, {0, 0}, {1000, 120}), "Connecting...", 64.0f,
          ui::TextAlign::Center);
    connecting.setActive(false);
    lobby.loading_panel = ObjectRef(&connecting);
    GameObject& notice = buildOfflineNotice(e, canvas);
    lobby.error_func.addListener([n = ObjectRef(&notice), c = ObjectRef(&connecting)] {
        if (c) c->setActive(false);
        if (n) n->setActive(true);
    });
    m.multiplayer_Manager = ObjectRef(&lobbyObject);

    // The provider's texts, and the version notice.
    auto& texts = menuObject.addComponent<platformManager>();
    texts.using_text = engine::Ref<ui::Text>(settings.findChild("toggle_useGPGS/Label")->getComponent<ui::Text>());
    texts.descr_text = engine::Ref<ui::Text>(settings.findChild("descr_text")->getComponent<ui::Text>());
    texts.error1_text = engine::Ref<ui::Text>(m.statsPanel1->findChild("card/message")->getComponent<ui::Text>());
    texts.error2_text = engine::Ref<ui::Text>(m.statsPanel2->findChild("card/message")->getComponent<ui::Text>());
    versions.message = ObjectRef(&buildUpdateNotice(e, canvas));
    versions.EP = engine::Ref<remote::ExcelParser>(reader.getComponent<remote::ExcelParser>());
    if (cloudsaveManager* cloud = out.cloud.get()) {  // refreshed after a cloud load too
        cloud->_platformManager = engine::Ref<engine::Component>(&texts);
        cloud->_multiplayerManager = engine::Ref<engine::Component>(&lobby);
        cloud->_ranksManager = engine::Ref<engine::Component>(
            main.findChild("playerBadge/rankImage")->getComponent<RanksManager>());
    }

    GameObject& backKey = e.createObject("backKey");
    auto& keys = backKey.addComponent<menuBackKey>();
    keys.menu = b.menu;
    // The modal screens first: the back key closes the topmost.
    keys.pages = {{ObjectRef(&keysPanel), out.settingsPanel},
                  {m.createRoomPanel, {}},
                  {m.pass_win, {}},
                  {m.selectControls, out.settingsPanel},
                  {out.options->PanelOptions, out.settingsPanel},
                  {m.statsPanel1, m.leaderboardPanel},
                  {m.statsPanel2, m.leaderboardPanel},
                  {b.splits, m.leaderboardPanel},
                  {versions.message, {}},
                  {out.shopPanel, {}},
                  {out.casesPanel, {}},
                  {out.inventoryPanel, {}}};
    keys.popups = [economyPanels] { return economy::backOutOfPopup(economyPanels); };
    for (GameObject* p : {&classic, &speed, &host, &speedHost, &race, &stats, &settings, out.syncPanel.get(),
                          &cloudPage, &monitorPage})
        keys.pages.push_back({ObjectRef(p), ObjectRef(&main)});
    // The download failure notice, over everything but the dialogs above.
    GameObject& failed = ui::makePanel(e, "downloadFailed", canvas, Placement::fill(), ui::colors::dim);
    GameObject& card = ui::makePanel(e, "card", failed, Placement::at(kCentre, {0, 0}, {1100, 420}), kCard);
    label(e, "message", card, Placement::at(kTop, {0, 50}, {1000, 200}), "", 40.0f, ui::TextAlign::Center);
    button(e, "okButton", card, Placement::at(kBottom, {0, -40}, {320, 100}), "OK", [f = ObjectRef(&failed)] {
        if (f) f->setActive(false);
    }, kAccent);
    failed.setActive(false);
    m.downloadFailed_panel = ObjectRef(&failed);
    keys.pages.insert(keys.pages.begin(), {ObjectRef(&failed), {}});

    // The download bar of the downloadable maps, at the bottom of the screen.
    GameObject& download = ui::makePanel(e, "downloadBar", canvas, Placement::at(kBottom, {0, -30}, {700, 120}), kCard);
    // On an object of its own: the bar it shows and hides is not always active.
    auto& progress = ui::makeRect(e, "downloadProgress", canvas, Placement::fill()).addComponent<frontend::BundleProgress>();
    progress.bar = ObjectRef(&download);
    progress.caption = engine::Ref<ui::Text>(
        &label(e, "caption", download, Placement::at(kTop, {0, 10}, {660, 50}), "", 30.0f, ui::TextAlign::Center));
    GameObject& track = ui::makePanel(e, "track", download, Placement::at(kBottom, {0, -15}, {600, 30}), kButton);
    GameObject& fill = ui::makePanel(e, "fill", track, Placement::at(kLeft, {0, 0}, {0, 30}), kAccent);
    progress.fill = engine::Ref<ui::RectTransform>(fill.getComponent<ui::RectTransform>());
    progress.fullWidth = 600.0f;
    download.setActive(false);

    ensureMenuChat(e);
    frontend::ensureBundleBroker(e);  // on the chat's carried object, so it outlives the menu
    // The provider's board screen, carried into maps; over everything, so
    // the back key closes it first.
    keys.pages.insert(keys.pages.begin(), {ensureLeaderboardScreen(e).panel, {}});
    return out;
}

}  // namespace scenes
