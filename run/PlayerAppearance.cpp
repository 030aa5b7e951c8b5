#include "run/PlayerAppearance.h"
#include "run/replay/ReplayRecorder.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "core/RankTiers.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "run/BHopController.h"
#include "run/HandSkins.h"
#include "run/PlayerRig.h"

#include <cstdio>

namespace {

// Upper weapon id (inclusive) of each family, in kFamilyModels order.
constexpr std::array<int, 9> kFamilyLastId = {11, 14, 17, 20, 22, 24, 26, 28, 30};

// Accepts null, so a missing hands object or model child is passed over, and leaves an object
// alone when it is already in the wanted state.
void show(engine::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

// The first upper bound not below the id wins, so the table must stay ascending. Id 15 is above 11
// and 14 but within 17, which gives index 2, "handsButterfly".
int PlayerAppearance::familyOf(int weaponId) {
    if (weaponId < 1) return -1;
    for (std::size_t i = 0; i < kFamilyLastId.size(); ++i)
        if (weaponId <= kFamilyLastId[i]) return static_cast<int>(i);
    return -1;
}

// An object without an identity counts as not owned, so takeIt and onPlayerEnteredRoom do nothing
// on it.
bool PlayerAppearance::ownedLocally() const {
    const auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    return identity && identity->isOwnedLocally();
}

void PlayerAppearance::awake() {
    // Registered at creation: a peer's call can reach a copy made from its
    // message before the copy's first frame.
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>()) {
        identity->registerRpc("RPC_SyncSkins", [this](const rooms::RpcCall& c) {
            setSkinsIDs(c.args.intAt(0), c.args.intAt(1));
        });
        identity->registerRpc("RPC_SyncRank", [this](const rooms::RpcCall& c) { setRankIDs(c.args.intAt(0)); });
        identity->registerRpc("RPC_TakeItBoy", [this](const rooms::RpcCall&) { takeIt(); });
    }
}

void PlayerAppearance::start() {
    subscription_ = rooms::client().subscribe(*this);
}

void PlayerAppearance::showWeapon(int weaponId, int glovesId) {
    engine::GameObject* root = hands.get();
    if (!root) return;
    show(root, true);
    for (int i = 0; i < kKnifeFamilies; ++i) show(root->findChild(kFamilyModels[static_cast<std::size_t>(i)]), false);
    shownFamily = familyOf(weaponId);
    auto* look = root->getComponent<render::HandsLook>();
    if (!look) look = &root->addComponent<render::HandsLook>();
    look->held = run::heldModel(shownFamily);
    run::dressHands(*look, weaponId, glovesId);
    if (shownFamily < 0) {
        weaponSkin = gloveSkin = 0;  // empty hands
        return;
    }
    show(root->findChild(kFamilyModels[static_cast<std::size_t>(shownFamily)]), true);
    weaponSkin = weaponId;
    gloveSkin = glovesId;
}

// The stored ids are copied into the fields even when the hands stay hidden. Only a stored value
// of exactly 1 shows them.
void PlayerAppearance::showOwnHands() {
    prefs::PreferenceStore& store = prefs::store();
    curr_invID = store.getInt(core::keys::kCurrInvID);
    curr_invIDGloves = store.getInt(core::keys::kCurrInvIDGloves);
    if (store.getInt(core::keys::kShowHands) == 1)
        showWeapon(curr_invID, curr_invIDGloves);
    else
        show(hands.get(), false);
}

// The owner's copy ignores the call because its hands follow its own store. The log line
// dereferences the identity, so a direct caller needs an object that has one; the route through
// awake implies it.
void PlayerAppearance::setSkinsIDs(int knifeID, int glovesID) {
    if (ownedLocally()) return;
    showWeapon(knifeID, glovesID);
    engine::log::info("appearance: " + gameObject().getComponent<rooms::NetworkIdentity>()->ownerNickname() +
                      " holds weapon " + std::to_string(knifeID) + " in gloves " + std::to_string(glovesID));
}

void PlayerAppearance::setRankIDs(int rankID) {
    if (ownedLocally()) return;
    shownRank = rankID;
    rankPicture = core::rankPictureIndex(rankID);
    if (engine::GameObject* badge = rankBadge.get()) {
        badge->setActive(true);
        // The picture index counts from 0 and the badge from 1, so index 4 reads "5".
        if (auto* number = badge->getComponent<ui::Text>()) number->text = std::to_string(rankPicture + 1);
    }
    engine::log::info("appearance: " + gameObject().getComponent<rooms::NetworkIdentity>()->ownerNickname() +
                      " shows rank " + std::to_string(rankID) + " (badge " + std::to_string(rankPicture) + ")");
}

void PlayerAppearance::onPlayerEnteredRoom(const rooms::Player&) {
    if (!Globals::isMP_SpectatorHost || !ownedLocally()) return;
    // No null test is needed here, since ownedLocally has already found the identity.
    auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    const prefs::PreferenceStore& store = prefs::store();
    identity->rpc("RPC_SyncSkins", rooms::RpcTarget::Others,
                  {store.getInt(core::keys::kCurrInvID), store.getInt(core::keys::kCurrInvIDGloves)});
    identity->rpc("RPC_SyncRank", rooms::RpcTarget::Others, {store.getInt(core::keys::kRank)});
}

void PlayerAppearance::Slash() {
    physics::PhysicsWorld* world = physics::PhysicsWorld::of(engine());
    if (!world) return;
    const engine::Transform& t = gameObject().transform();
    // The ray leaves from the edge of our own body, so that is never what it hits.
    const auto* own = gameObject().getComponent<physics::CharacterController>();
    // The start offset is also taken off the length, so the reach stays measured from the body's
    // centre: with a radius of 0.4 the ray starts 0.41 ahead, runs 1.59 and ends at 2.0.
    const float skin = own ? own->radius() + 0.01f : 0.0f;
    physics::RaycastHit hit;
    if (!world->raycast(t.position() + t.forward() * skin, t.forward(), kSlashReach - skin, hit)) return;
    engine::GameObject* other = hit.object;
    if (other == &gameObject() || !other || other->tag() != run::kPlayerTag) return;
    // The target is not moved here. Its owner gets the call and applies the knock in takeIt, which
    // any other copy refuses.
    if (auto* identity = other->getComponent<rooms::NetworkIdentity>())
        identity->rpc("RPC_TakeItBoy", rooms::RpcTarget::Owner);
}

void PlayerAppearance::takeIt() {
    if (!ownedLocally()) return;
    engine::Transform& t = gameObject().transform();
    const float from = t.position().y;
    t.setPosition(t.position() + t.up() * kKnockHeight);
    // The knock changes the run: its recording replays it as an input.
    if (auto* recorder = run::replay::ReplayRecorder::active()) recorder->noteKnock();
    char line[120];
    std::snprintf(line, sizeof line, "appearance: knocked upward by a slash (height %.2f -> %.2f)",
                  static_cast<double>(from), static_cast<double>(t.position().y));
    engine::log::info(line);
    startRoutine(hitSplash());
}

// Runs beside the game for kHitSplashSeconds. The reference is tested again after the wait instead
// of reusing the earlier pointer, because the splash object may have gone in the meantime.
engine::Routine PlayerAppearance::hitSplash() {
    auto* bhop = gameObject().getComponent<BHopController>();
    engine::GameObject* splash = bhop ? bhop->hit_splash.get() : nullptr;
    if (splash) splash->setActive(true);
    co_await engine::WaitSeconds{kHitSplashSeconds};
    if (bhop && bhop->hit_splash) bhop->hit_splash->setActive(false);
}
