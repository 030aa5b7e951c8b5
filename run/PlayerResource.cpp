#include "run/PlayerResource.h"

#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/ui/Graphic.h"
#include "run/BHopController.h"
#include "run/BHopSpectator.h"
#include "run/PlayerRig.h"
#include "run/RPCHandler.h"
#include "run/PlayerAppearance.h"
#include "run/RaceRosterEntry.h"
#include "run/SpectatorCamera.h"
#include "run/triggers/LookAt.h"

namespace run {

namespace {

constexpr float kNameLabelHeight = 1.4f;  // above the capsule's centre

// The rig's parts, renamed and extended the way the scene manager expects.
void buildNetworkedPlayer(engine::GameObject& root) {
    engine::Engine& e = root.engine();
    PlayerRigOptions options;
    options.position = root.transform().position();
    options.yawDegrees = engine::yawOf(root.transform().rotation());
    options.isLocal = false;  // the scene manager marks the owner's copy
    BHopController& bhop = buildPlayerOn(root, options);
    root.addComponent<rooms::NetworkIdentity>();
    root.addComponent<RPCHandler>();
    root.addComponent<RaceRosterEntry>();

    // The first-person camera; cameras and listener stay off until the
    // scene manager switches them on for the owner.
    engine::GameObject* camera = bhop.main_cam.get();
    camera->setName(kFirstPersonChild);
    camera->setTag(kMainCameraTag);
    engine::GameObject& cam2 = e.createObject("weaponCamera", camera);
    engine::GameObject& audio = e.createObject("audioListener", camera);
    camera->setActive(false);
    cam2.setActive(false);
    audio.setActive(false);
    bhop.playa_cam = camera;
    bhop.playa_cam2 = &cam2;
    bhop.playa_audio = &audio;
    bhop.player_body = &e.createObject("body", &root);
    // The first-person hands, drawn in front of the camera. The run set-up
    // does not show or hide them yet (they come with the skins), so the
    // stored setting picks here.
    engine::GameObject& hands = e.createObject("hands", camera);
    hands.setActive(false);  // the run set-up or the owner's skins show them
    for (const char* model : PlayerAppearance::kFamilyModels) e.createObject(model, &hands).setActive(false);
    auto& appearance = root.addComponent<PlayerAppearance>();
    appearance.hands = &hands;

    engine::GameObject& label = e.createObject("nameLabel", &root);
    label.transform().setLocalPosition({0.0f, kNameLabelHeight, 0.0f});
    label.addComponent<ui::Text>();
    label.addComponent<LookAt>();
    bhop.nameLabel = &label;
    engine::GameObject& badge = e.createObject("rankBadge", &label);
    badge.addComponent<ui::Text>();  // the badge number the window draws
    badge.setActive(false);
    appearance.rankBadge = &badge;
    bhop.runLifecycle = true;
}

void buildSpectator(engine::GameObject& root) {
    root.addComponent<rooms::NetworkIdentity>();
    root.addComponent<BHopSpectator>();
    root.addComponent<RaceRosterEntry>().viewer = true;
    engine::GameObject& camera = root.engine().createObject("SpectatorCamera", &root);
    camera.setTag(kMainCameraTag);
    camera.addComponent<SpectatorCamera>();
    root.getComponent<BHopSpectator>()->sp_Audio = &root.engine().createObject("audioListener", &camera);
}

}  // namespace

void registerPlayerResources(engine::Engine& engine) {
    engine.registerResource(kPlayerResource, buildNetworkedPlayer);
    engine.registerResource(kSpectatorResource, buildSpectator);
}

}  // namespace run
