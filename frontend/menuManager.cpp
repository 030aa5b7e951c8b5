#include "frontend/menuManager.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefDefaults.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "frontend/MenuPlaces.h"
#include "multiplayer/ChatMonitor.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/ChatPanel.h"
#include "platform/services/Graphics.h"
#include "platform/services/Services.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

#include <cmath>

namespace {

using namespace core::keys;

// An empty reference is skipped here and in setText, so callers need no checks for widgets the
// scene does not have.
void setActive(const engine::ObjectRef& o, bool on) {
    if (engine::GameObject* g = o.get()) g->setActive(on);
}

void setText(const engine::Ref<ui::Text>& t, const std::string& text) {
    if (ui::Text* label = t.get()) label->text = text;
}

// The toggles of the settings page and their keys, in the start-up's order.
struct ToggleKey {
    // A pointer to member rather than a widget, so one constant table serves whichever menuManager
    // instance is applied to it.
    engine::Ref<ui::Toggle> menuManager::*toggle;
    const char* key;
};
constexpr ToggleKey kToggleKeys[] = {
    {&menuManager::toggle_showhands, kShowHands},     {&menuManager::toggle_showFPS, kShowFPS},
    {&menuManager::toggle_useSwipe, kUseSwipe},       {&menuManager::toggle_useGyro, kUseGyro},
    {&menuManager::toggle_useGPGS, kUseGPGS},         {&menuManager::toggle_enableChat, kEnableChat},
    {&menuManager::toggle_enableSound, kEnableSound}, {&menuManager::toggle_enableSoundSp, kEnableSoundSp1},
    {&menuManager::toggle_enableSpeed, kEnableSpeed}, {&menuManager::toggle_enableVibro, kEnableVibro},
    {&menuManager::toggle_enableAutoR, kEnableAutoR}, {&menuManager::toggle_speedEffect, kSpeedEffect},
};

}  // namespace

// Slot 0 gets 1 and the rest stay 0; seedDefaults stores this same array for both the knives and
// the gloves. chatbotctas starts as that many empty references, which enableChatBot fills.
menuManager::menuManager() : defaultInv(kInventorySlots, 0), chatbotctas(kInventorySlots) {
    defaultInv[0] = 1;
}

// The order matters: seeding comes before the widgets read their keys, syncLists is filled before
// the menu is handed to fillSynchronisation, and the records are reset before UpdateStatRecords
// shows them. The save then covers the seeds and the reset together; controlSchemeMarks saves for
// itself if it changes anything.
void menuManager::start() {
    engine().time().setTimeScale(1.0);  // a run may have left it paused
    Globals::loadSaved();
    frontend::startShop(*this);
    seedDefaults();
    loadSettingsWidgets();
    syncLists = frontend::syncIdentifierLists(map_names);
    frontend::fillSynchronisation(*this);
    resetRecordsOnce();
    UpdateStatRecords();
    prefs::store().save();
    controlSchemeMarks();
    reopenPanels();
}

void menuManager::seedDefaults() { core::seedPrefDefaults(prefs::store(), core::kSeedMenu); }

void menuManager::loadSettingsWidgets() {
    const prefs::PreferenceStore& s = prefs::store();
    const struct {
        Ref<ui::Slider>& slider;
        Ref<ui::Text>& readout;
        const char* key;
    } sliders[] = {{slider_sensitivity, text_sensitivity, kSensitivity},
                   {slider_fieldofview, text_fieldofview, kFieldOfView},
                   {slider_cameratilt, text_cameratilt, kCameraTilt}};
    for (const auto& entry : sliders) {
        const float stored = s.getFloat(entry.key);
        if (ui::Slider* slider = entry.slider.get()) slider->setValueWithoutNotify(stored);
        setText(entry.readout, frontend::generalNumber(stored));
    }
    const int quality = s.getInt(kQuality);
    if (ui::Dropdown* d = dropdown_quality.get()) d->setValueWithoutNotify(quality);
    services::graphics().setQualityLevel(quality, true);
    for (const ToggleKey& t : kToggleKeys)
        if (ui::Toggle* toggle = (this->*t.toggle).get()) toggle->setIsOnWithoutNotify(s.getInt(t.key) == 1);
    services::graphics().setSpeedEffect(s.getInt(kSpeedEffect) == 1);
    const struct {
        Ref<ui::Slider>& slider;
        Ref<ui::Text>& readout;
        const char* key;
    } volumes[] = {{slider_volumeMaster, text_volumeMaster, kVolumeMaster},
                   {slider_volumeEffects, text_volumeEffects, kVolumeEffects},
                   {slider_volumeAnnouncer, text_volumeAnnouncer, kVolumeAnnouncer}};
    for (const auto& v : volumes) {
        const float stored = s.getFloat(v.key, kFullVolume);
        if (ui::Slider* slider = v.slider.get()) slider->setValueWithoutNotify(stored);
        setText(v.readout, frontend::volumeText(v.slider ? v.slider->value() : stored));
    }
}

// The presence of kSync, not its value, marks the reset as done. It is written after the loop, and
// from then on the records are left alone.
void menuManager::resetRecordsOnce() {
    prefs::PreferenceStore& s = prefs::store();
    if (s.hasKey(kSync)) return;
    for (const std::string& m : map_names) {
        s.setFloat(classicRecordKey(m), 0.0f);
        s.setFloat(speedRecordKey(m), 0.0f);
    }
    s.setInt(kSync, 1);
}

// The two marks are opposites: one call shows one and hides the other.
void menuManager::showMarks(bool buttons) {
    setActive(check_buttons, buttons);
    setActive(check_joystick, !buttons);
}

void menuManager::controlSchemeMarks() {
    prefs::PreferenceStore& s = prefs::store();
    if (s.getInt(kUseButtons) == 1) showMarks(true);
    if (s.getInt(kUseJoystick) == 1) showMarks(false);
    setActive(selectControls, false);
    // A missing key reads 0, so "neither stored" and "both 0" are one case:
    // after the start-up exactly one scheme is on.
    if (s.getInt(kUseButtons) == 0 && s.getInt(kUseJoystick) == 0) {
        // Neither test above matched in this case, so the mark has to be shown here, and the
        // choice is saved at once because start() has already done its own save.
        s.setInt(kUseButtons, 1);
        s.setInt(kUseJoystick, 0);
        s.save();
        showMarks(true);
    }
}

// Hides every tab before showing the chosen one. An index outside the list leaves all tabs hidden
// and the toggles untouched: with four tabs, 3 shows the last and 4 shows none.
void menuManager::selectTab(std::vector<ObjectRef>& tabs, std::vector<Ref<ui::Toggle>>& toggles, int index) {
    for (const ObjectRef& tab : tabs) setActive(tab, false);
    if (index < 0 || index >= static_cast<int>(tabs.size())) return;
    setActive(tabs[static_cast<std::size_t>(index)], true);
    // The tab toggles form a group: the chosen one on, the others off.
    for (std::size_t i = 0; i < toggles.size(); ++i)
        if (ui::Toggle* t = toggles[i].get()) t->setIsOnWithoutNotify(static_cast<int>(i) == index);
}

// Applies the plan worked out from the mode flags of the last run: panels first, then tabs, then
// the lobby.
void menuManager::reopenPanels() {
    const frontend::ReopenPlan plan = frontend::reopenPlan({.isOffline = Globals::isOffline,
                                                            .isSpeedrun = Globals::isSpeedrun,
                                                            .isRace = Globals::isRace,
                                                            .isMP_SpectatorHost = Globals::isMP_SpectatorHost,
                                                            .isMP_SpectatorView = Globals::isMP_SpectatorView});
    const std::pair<const std::optional<bool>&, ObjectRef&> panels[] = {
        {plan.mainmenu, mainmenu_panel}, {plan.bhopclassic, bhopclassic_panel}, {plan.bhopspeed, bhopspeed_panel},
        {plan.bhopHost, bhopHost_panel}, {plan.speedHost, speedHost_panel},     {plan.race, race_panel}};
    // Tests whether the plan says anything about the panel, not what it says: an unset state
    // leaves the panel as the scene has it, while a set false hides it.
    for (const auto& [state, panel] : panels)
        if (state) setActive(panel, *state);
    // The last run's difficulty doubles as the tab index, so 2 reopens the third tab of the group
    // the plan names.
    const int tab = Globals::difficulty;
    switch (plan.tabs) {
        case frontend::TabGroup::AllTabsZero:
            selectTab(tab_SPclassic, toggle_SPclassic, 0);
            selectTab(tab_SPspeed, toggle_SPspeed, 0);
            selectTab(tab_MPclassic, toggle_MPclassic, 0);
            selectTab(tab_MPspeed, toggle_MPspeed, 0);
            break;
        case frontend::TabGroup::SPClassic: selectTab(tab_SPclassic, toggle_SPclassic, tab); break;
        case frontend::TabGroup::SPSpeed: selectTab(tab_SPspeed, toggle_SPspeed, tab); break;
        case frontend::TabGroup::MPClassic: selectTab(tab_MPclassic, toggle_MPclassic, tab); break;
        case frontend::TabGroup::MPSpeed: selectTab(tab_MPspeed, toggle_MPspeed, tab); break;
        case frontend::TabGroup::None: break;
    }
    if (plan.enterLobby) multiplayerEnter();
    // Comes last, because the tab choice and the lobby entry above must still find the old
    // difficulty.
    if (plan.resetDifficulty) Globals::difficulty = 0;
}

void menuManager::multiplayerEnter() { frontend::enterLobby(*this); }

namespace {
constexpr ui::Color kRecordColour{0.95f, 0.65f, 0.15f, 1.0f};
constexpr ui::Color kNoRecordColour{0.55f, 0.58f, 0.64f, 1.0f};
}  // namespace

void menuManager::UpdateStatRecords() {
    const prefs::PreferenceStore& s = prefs::store();
    const auto fill = [&](std::vector<Ref<ui::Text>>& list, bool speed) {
        for (std::size_t i = 0; i < list.size() && i < map_names.size(); ++i) {
            const float best =
                s.getFloat(speed ? speedRecordKey(map_names[i]) : classicRecordKey(map_names[i]));
            setText(list[i], frontend::recordOrNone(best));
            // A time stands out; "not played" stays quiet.
            if (ui::Text* t = list[i].get()) t->color = best > 0.0f ? kRecordColour : kNoRecordColour;
        }
    };
    fill(records, false);
    fill(records_mp, false);
    fill(records_sp, true);
    fill(records_mpsp, true);
}

// --- Statistics -----------------------------------------------------------------------

void menuManager::setStatisticsType(int tp) {
    if (!startlbnames) {
        startlbnames.emplace(kInventorySlots);  // one label per menu map
        for (std::size_t i = 0; i < leaderboard_names.size() && i < startlbnames->size(); ++i)
            if (ui::Text* t = leaderboard_names[i].get()) (*startlbnames)[i] = t->text;
    }
    if (tp == 0) {
        for (std::size_t i = 0; i < leaderboard_names.size() && i < startlbnames->size(); ++i)
            setText(leaderboard_names[i], (*startlbnames)[i]);
    } else if (stattisticType == 0) {
        // Only labels that show scene names are converted, so a second
        // speedrun switch (of any non-zero type) never empties them.
        for (const Ref<ui::Text>& label : leaderboard_names)
            if (ui::Text* t = label.get()) t->text = core::replace_MapID(t->text);
    }
    stattisticType = tp;
    const prefs::PreferenceStore& s = prefs::store();
    for (std::size_t i = 0; i < records_leaderboard.size() && i < map_names.size(); ++i)
        setText(records_leaderboard[i],
                frontend::recordOrNone(
                    s.getFloat(tp == 0 ? classicRecordKey(map_names[i]) : speedRecordKey(map_names[i])),
                    frontend::kNotPlayedShort));
}

// With game services switched on and signed in, the leaderboard opens and the menu panels stay as
// they are. Otherwise a panel replaces the leaderboard list: statsPanel1 when only the sign-in is
// lacking, statsPanel2 when the setting is off. The type chosen in setStatisticsType decides which
// identifier is looked up.
void menuManager::showStatistics(const std::string& id) {
    if (prefs::store().getInt(kUseGPGS) == 1) {
        if (services::gameServices().isSignedIn()) {
            services::gameServices().showLeaderboard(stattisticType != 0 ? core::get_MapIDSpeed(id)
                                                                         : core::get_MapID(id));
            return;
        }
        setActive(statsPanel1, true);
    } else {
        setActive(statsPanel2, true);
    }
    setActive(leaderboardPanel, false);
}

// --- Loading and leaving ------------------------------------------------------------------

void menuManager::gameLoad(const std::string& mapname) {
    // An unknown scene is only logged; the preferences are saved either way.
    if (!engine().scenes().load(mapname)) engine::log::warn("menu: no scene named \"" + mapname + "\"");
    prefs::store().save();
}

void menuManager::gameExit() {
    prefs::store().save();
    engine().requestQuit();
}

// --- Links --------------------------------------------------------------------------------

void menuManager::openTerms() { services::browser().openUrl(core::settings().pages.termsUrl()); }
void menuManager::openPrivacy() { services::browser().openUrl(core::settings().pages.privacyUrl()); }
void menuManager::openDMCA() { services::browser().openUrl(core::settings().pages.dmcaUrl()); }
void menuManager::openAppStore() { services::browser().openUrl(core::settings().pages.appStore); }
void menuManager::openPlayMarket() { services::browser().openUrl(core::settings().pages.playMarket); }
void menuManager::openVornex() { services::browser().openUrl(core::settings().pages.vornex); }

// --- Chat monitor -------------------------------------------------------------------------

// One chat client per watched channel (multiplayer/ChatMonitor.h): every
// map's channel is watched at once, not only the last one enabled.
void menuManager::enableChatBot() {
    if (chatbotctas.size() > 0 && chatbotctas.front()) return;  // watching already
    std::vector<ObjectRef> copies =
        multiplayer::enableChatBot(engine(), transform(), map_names, map_chatids, chatbotArea.get());
    chatbotctas.assign(kInventorySlots, ObjectRef());
    for (std::size_t k = 0; k < copies.size() && k < chatbotctas.size(); ++k) chatbotctas[k] = copies[k];
}

void menuManager::activateBotChat(ui::Slider& slider) {
    multiplayer::activateBotChat(slider, chatbotctas, map_names);
}
