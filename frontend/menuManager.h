// Kept name: see docs/NAMES.md.
// The controller of the menu scene ("menu"). Once when the scene starts it
// seeds the first-run settings, loads the settings widgets, fills the
// identifier lists of record synchronisation, resets the records once,
// shows the records, sets the control scheme marks and reopens the list
// the player came back from. Afterwards it serves the menu's controls: the
// statistics panel, loading a map, the settings handlers, the links, leaving
// the game and the chat monitor.
//
// Widgets are scene data (frontend/screens/MenuScene.cpp wires them); every field
// may be empty, and an empty one is skipped.
#pragma once

#include "frontend/MenuRules.h"
#include "frontend/bundles/BundleTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Slider;
class Toggle;
class Dropdown;
class Text;
class Button;
class InputField;
}  // namespace ui

class menuManager : public engine::Component, public frontend::BundleOwner {
public:
    template <class T>
    using Ref = engine::Ref<T>;
    using ObjectRef = engine::ObjectRef;

    // --- Settings widgets ---
    Ref<ui::Slider> slider_sensitivity, slider_fieldofview, slider_cameratilt;
    Ref<ui::Toggle> toggle_showhands, toggle_showFPS, toggle_useSwipe, toggle_useGyro, toggle_useGPGS,
        toggle_enableChat, toggle_enableSound, toggle_enableSoundSp, toggle_enableSpeed, toggle_enableVibro,
        toggle_enableAutoR, toggle_speedEffect;
    // The volume sliders (per cent) and their readouts.
    Ref<ui::Slider> slider_volumeMaster, slider_volumeEffects, slider_volumeAnnouncer;
    Ref<ui::Text> text_volumeMaster, text_volumeEffects, text_volumeAnnouncer;
    Ref<ui::Dropdown> dropdown_quality;
    ObjectRef leaderboardPanel, statsPanel1, statsPanel2;
    // Room screens (filled by the room screen builder).
    ObjectRef createRoomPanel, pass_win;
    Ref<ui::Button> createRoomButton, joinRoomButton;
    Ref<ui::InputField> createroom_NameField, createroom_PassField;
    Ref<ui::Text> text_sensitivity, text_fieldofview, text_cameratilt;

    // --- Per-map lists; index i refers to map_names[i] ---
    std::vector<std::string> map_names;
    std::vector<std::string> map_chatids;
    std::vector<Ref<ui::Text>> records, records_sp, records_mp, records_mpsp;
    std::vector<Ref<ui::Text>> records_leaderboard, leaderboard_names;
    std::vector<Ref<ui::Text>> online_mp, online_mpsp;  // written by the lobby
    std::vector<ObjectRef> tab_SPclassic, tab_SPspeed, tab_MPclassic, tab_MPspeed;
    std::vector<Ref<ui::Toggle>> toggle_SPclassic, toggle_SPspeed, toggle_MPclassic, toggle_MPspeed;

    std::vector<int> defaultInv;  // 50 slots: 1, then 49 zeros
    ObjectRef shop_manager;       // the case shop's object
    ObjectRef selectControls, check_buttons, check_joystick;
    ObjectRef mainmenu_panel, bhopclassic_panel, bhopspeed_panel, bhopHost_panel, speedHost_panel, race_panel;
    ObjectRef multiplayer_Manager;  // the lobby's object
    int stattisticType = 0;         // kept spelling; 0 classic, anything else speedrun
    // Room screen state.
    int roomMode = 0;
    std::string roomMap, curroomname, curroompas, curroomap;  // kept spellings
    ObjectRef SyncronizatorObj;  // kept spelling; record synchronisation's object
    std::vector<ObjectRef> chatbotctas;
    ObjectRef chatbotArea;  // where the monitor's windows show (the monitor page); empty: nowhere

    // Shown when a downloadable map cannot be fetched; its "card/message" says why.
    ObjectRef downloadFailed_panel;

    // The lists step 5 of the start-up hands to record synchronisation.
    frontend::SyncIdentifierLists syncLists;

    menuManager();

    void start() override;

    // Record readouts of the four map lists.
    void UpdateStatRecords();

    // --- Statistics ---
    void setStatisticsType(int tp);
    void showStatistics(const std::string& id);

    // --- Loading and leaving ---
    void gameLoad(const std::string& mapname);
    void gameExit();

    // --- Links ---
    void openTerms();
    void openPrivacy();
    void openDMCA();
    void openAppStore();
    void openPlayMarket();
    void openVornex();

    // --- Chat monitor ---
    void enableChatBot();
    void activateBotChat(ui::Slider& slider);

    // --- Settings (menuSettings.cpp) ---
    void setSensitivity(float num);
    void setFieldofview(float num);
    void setCameratilt(float num);
    void setMinus(const std::string& name);
    void setPlus(const std::string& name);
    void setShowhands();
    void setShowFPS();
    void setUseSwipe();
    void setUseGyro();
    void setShowchat();
    void setSound();
    void setSoundSp();
    void setSpeed();
    void setVibro();
    void setAutoR();
    void setSpeedEffect();
    // Stores the slider's value as it stands; the sound device reads it at the next clip.
    void setVolumeMaster();
    void setVolumeEffects();
    void setVolumeAnnouncer();
    void setUseGPGS();
    void setQuality(int q_id);
    void setControls(int id);

    // --- Downloadable maps (menuBundles.cpp) ---
    // Fetches the bundle "maps/<scene>" through the broker (or takes the one
    // it holds), then enters the map; the map buttons set the mode first.
    void UpdateCurMap(const std::string& thisname);
    void OnObjLoaded(const frontend::BundlePtr& bundle) override;
    void OnObjLoadFailed(const std::string& name, const std::string& error) override;

    // Enters the lobby (the multiplayer screens); the reopen step and the online lists call it.
    void multiplayerEnter();

    // --- Race rooms (menuRaces.cpp) ---
    // Actions run before every race scene load (the first list only).
    std::vector<std::vector<std::function<void()>>> race_conectfuncs;  // kept spelling
    void SelectRaceMode(int thismode);
    void SelectRaceMap(const std::string& thisname);
    void ValidateRoomName();
    void ValidateRoomPass() {}  // every password is acceptable, the empty one too
    void CreateRoom();
    // A race list row, or the password prompt's field (named "enteredpas").
    void JoinRoom(engine::GameObject& room_obj);
    void PassCheck(ui::InputField& passfield);
    void joinChosenRace();  // JoinRoom's last steps, once a locked race's password is accepted
    void onDestroy() override;

private:
    void seedDefaults();
    void loadSettingsWidgets();
    void resetRecordsOnce();
    void controlSchemeMarks();
    void reopenPanels();
    void selectTab(std::vector<ObjectRef>& tabs, std::vector<Ref<ui::Toggle>>& toggles, int index);
    void showMarks(bool buttons);

    std::optional<std::vector<std::string>> startlbnames;  // statistics labels as first shown
};
