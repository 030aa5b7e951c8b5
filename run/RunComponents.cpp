#include "run/RunComponents.h"

#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/services/AudioSource.h"
#include "remote/ExcelParser.h"
#include "run/PlayerResource.h"
#include "run/gameManager.h"
#include "run/hud/DesktopHud.h"
#include "run/hud/HudWiring.h"
#include "run/hud/fpsView.h"
#include "run/hud/obmanka.h"
#include "run/hud/obmanka2.h"
#include "run/raceController.h"
#include "run/tpHandler.h"
#include "run/triggers/LookAt.h"
#include "run/triggers/fistmerightround.h"
#include "run/triggers/liftTrigger.h"
#include "run/triggers/respawnTrigger.h"
#include "run/triggers/soundTrigger.h"
#include "scenes/AttachHooks.h"

#include <vector>

namespace run {

namespace {

using engine::GameObject;
using scenes::MapScene;
using scenes::Role;

// The list lives inside the function, so it is constructed on first use, whatever the order in
// which other static objects start up.
std::vector<int>& hookIds() {
    static std::vector<int> ids;
    return ids;
}

// Hooks should be added through this helper: one added directly would not be in the list and would
// survive unregisterRunComponents.
void hook(Role role, scenes::AttachHook fn) {
    hookIds().push_back(scenes::addAttachHook(role, std::move(fn)));
}

void attachSceneManager(GameObject& o, const MapScene& s) {
    auto& gm = o.addComponent<gameManager>();
    gm.chat_ids = core::settings().chatIds;
    gm.player = s.player;
    gm.respawn_point = s.respawnPoints;
    // The start text and dead screen are also given to the player relay, so both components refer
    // to the same screen objects.
    gm.startText = s.hud.startText;
    gm.deadScreen = s.hud.deadScreen;
}

void attachPlayerRelay(GameObject& o, const MapScene& s) {
    auto& relay = o.addComponent<obmanka>();
    const scenes::PlayerHud& h = s.hud;
    relay.countFPS = h.fpsCounter;
    relay.startText = h.startText;
    relay.deadScreen = h.deadScreen;
    relay.pauseSceen = h.pauseScreen;
    relay.finishScreen = h.finishScreen;
    relay.respButton = h.respButton;
    relay.yourtimeUI = h.yourTime;
    relay.besttimeUI = h.bestTime;
    relay.rewardUI = h.reward;
    relay.wrUI = h.worldRecord;
    relay.useButtons_panel = h.buttonsPanel;
    relay.useJoystick_panel = h.joystickPanel;
    relay.raceUIs = h.raceTexts;
    relay.loading_panel = h.loadingPanel;
    relay.slash_btn = h.slashButton;
    relay.chMode_btn = h.changeModeButton;
    relay.cheatInf = h.cheatNotice;
    wireHud(relay, h);
    o.addComponent<DesktopHud>().bind(h);
}

void attachViewerRelay(GameObject& o, const MapScene& s) {
    auto& relay = o.addComponent<obmanka2>();
    const scenes::ViewerHud& v = s.viewer;
    relay.chMode_btn = v.changeModeButton;
    relay.deactivateobjs = {v.viewerCount, v.viewerNames};
    relay.raseUIs = v.raceTexts;
    wireViewerHud(relay, v);
}

void registerHooks() {
    // The index picks the entry in the map data, but the respawn number is read from that entry,
    // so the numbers need not follow the list order.
    hook(Role::Checkpoint, [](GameObject& o, const MapScene& s, int i) {
        o.addComponent<respawnTrigger>().respawnID =
            s.data->checkpoints[static_cast<std::size_t>(i)].respawnID;
    });
    hook(Role::Lift, [](GameObject& o, const MapScene&, int) { o.addComponent<liftTrigger>(); });
    hook(Role::Announcer, [](GameObject& o, const MapScene& s, int i) {
        const scenes::AnnouncerDef& d = s.data->announcers[static_cast<std::size_t>(i)];
        auto& zone = o.addComponent<soundTrigger>();
        zone.isImpressive = d.isImpressive;
        zone.isPerfect = d.isPerfect;
        zone.isGodlike = d.isGodlike;
        // The sound source is expected on the zone object already; none is added here, and without
        // one the lookup yields null.
        zone.audio_source = o.getComponent<services::AudioSource>();
    });
    hook(Role::Teleporter, [](GameObject& o, const MapScene& s, int i) {
        // The destinations are matched to teleporters by position, so that list must hold an entry
        // for every teleporter index.
        o.addComponent<tpHandler>().dest_point = s.teleportDestinations[static_cast<std::size_t>(i)];
    });
    hook(Role::Spinner, [](GameObject& o, const MapScene&, int) { o.addComponent<fistmerightround>(); });
    hook(Role::Billboard, [](GameObject& o, const MapScene&, int) { o.addComponent<LookAt>(); });
    hook(Role::FrameCounter,
         [](GameObject& o, const MapScene& s, int) { o.addComponent<fpsView>().fpsText = s.hud.fpsText; });
    // Map scenes read the stored copy of the configuration, never download.
    hook(Role::ConfigReader,
         [](GameObject& o, const MapScene&, int) { o.addComponent<remote::ExcelParser>().mapparser = true; });
    hook(Role::RaceController, [](GameObject& o, const MapScene&, int) { o.addComponent<raceController>(); });
    hook(Role::SceneManager, [](GameObject& o, const MapScene& s, int) { attachSceneManager(o, s); });
    hook(Role::ViewerRelay, [](GameObject& o, const MapScene& s, int) { attachViewerRelay(o, s); });
    hook(Role::PlayerRelay, [](GameObject& o, const MapScene& s, int) { attachPlayerRelay(o, s); });
}

}  // namespace

void registerRunComponents(engine::Engine& engine) {
    registerPlayerResources(engine);
    // Old hooks go first. Otherwise a second call would leave two hooks per role, and each object
    // would receive its component twice.
    unregisterRunComponents();
    registerHooks();
}

void unregisterRunComponents() {
    for (int id : hookIds()) scenes::removeAttachHook(id);
    // Emptying the list makes a repeated call do nothing and keeps already removed ids from being
    // removed again.
    hookIds().clear();
}

}  // namespace run
