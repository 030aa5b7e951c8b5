#include "run/BHopSpectator.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "run/PlayerResource.h"
#include "run/PlayerRig.h"
#include "run/RunTexts.h"
#include "run/SpectatorCamera.h"

#include <random>

namespace {

// Does nothing when the reference is empty or the object has no ui::Text, so a scene may lack some
// of these texts.
void setText(engine::ObjectRef& o, const std::string& text) {
    if (engine::GameObject* g = o.get())
        if (auto* t = g->getComponent<ui::Text>()) t->text = text;
}
// One generator, seeded on first use and kept for the life of the process, so repeated picks
// continue a single random sequence.
std::mt19937& picker() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

}  // namespace

// Needs both local ownership and the spectator object name; without a NetworkIdentity it is false.
bool BHopSpectator::isLocalViewer() const {
    const auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    return identity && identity->isOwnedLocally() && gameObject().name() == run::kLocalSpectatorName;
}

std::string BHopSpectator::targetNickname() const {
    return targetNick_;
}

void BHopSpectator::start() {
    auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    spectatenick = identity ? identity->ownerNickname() : std::string();
    spectator_Camera = gameObject().getComponentInChildren<SpectatorCamera>(true);
    if (spectator_Camera) sp_Camera = &spectator_Camera->gameObject();
    const bool local = isLocalViewer();
    if (engine::GameObject* cam = sp_Camera.get()) cam->setActive(local);
    if (engine::GameObject* audio = sp_Audio.get()) audio->setActive(local);
    if (spectator_Camera) spectator_Camera->active = local;
    if (!local) return;
    engine::Engine& e = engine();
    secondsText = e.findIncludingInactive("viewCanvas/SecondsText");
    speedText = e.findIncludingInactive("viewCanvas/SpeedText");
    host_View = e.findIncludingInactive("viewCanvas/hostViewers");
    host_List = e.findIncludingInactive("viewCanvas/hostVList");
    targetText_ = e.findIncludingInactive("viewCanvas/targetText");
    setText(secondsText, "0.00 s");
    setText(speedText, "Speed: 0.00");
    registerHandlers();
    nextTarget();
}

void BHopSpectator::registerHandlers() {
    auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    if (!identity) return;
    identity->registerRpc("RPC_SyncSpeed", [this](const rooms::RpcCall& c) {
        if (!Globals::isMP_SpectatorView) return;
        heard_ = true;
        lastSpeed = c.args.floatAt(0);
        setText(speedText, run::speedText(lastSpeed));
    });
    identity->registerRpc("RPC_TimeStart", [this](const rooms::RpcCall& c) {
        if (!Globals::isMP_SpectatorView) return;
        heard_ = true;
        // Overwrites the locally counted time, so drift lasts only until the host's next call.
        secondsCount = c.args.floatAt(0);
        timeGo = true;
    });
    identity->registerRpc("RPC_TimeStop", [this](const rooms::RpcCall& c) {
        if (!Globals::isMP_SpectatorView) return;
        heard_ = true;
        secondsCount = c.args.floatAt(0);
        timeGo = false;
    });
    identity->registerRpc("RPC_PListSync", [this](const rooms::RpcCall& c) {
        // The viewer list is left untouched during a race.
        if (!Globals::isMP_SpectatorView || Globals::isRace) return;
        setText(host_View, "Spectators: " + std::to_string(c.args.intAt(0)));
        std::string list;
        for (const std::string& name : c.args.stringsAt(1)) list += name + "\n";
        setText(host_List, list);
    });
}

void BHopSpectator::nextTarget() {
    if (!isLocalViewer()) return;
    if (target) sendTo("RPC_Disconnect");
    tr_playas.clear();
    for (engine::GameObject* p : engine().findAllWithTag(run::kPlayerTag)) tr_playas.emplace_back(p);
    if (tr_playas.empty()) {
        target = {};
        target_cam = {};
        targetNick_.clear();
        return;
    }
    std::uniform_int_distribution<std::size_t> pick(0, tr_playas.size() - 1);
    target = tr_playas[pick(picker())];
    target_cam = target->findChild(run::kFirstPersonChild);
    if (spectator_Camera) spectator_Camera->target = target;
    auto* hostIdentity = target->getComponent<rooms::NetworkIdentity>();
    targetNick_ = hostIdentity ? hostIdentity->ownerNickname() : std::string();
    sendTo("RPC_Connect");
}

void BHopSpectator::sendExit() {
    if (target) sendTo("RPC_Disconnect");
}

// Sends only to the owner of the target object, passing this viewer's nickname and view id.
// Outside a room, or when either side has no identity, it silently sends nothing.
void BHopSpectator::sendTo(const char* call) {
    engine::GameObject* host = target.get();
    auto* own = gameObject().getComponent<rooms::NetworkIdentity>();
    if (!host || !own || !rooms::client().inRoom()) return;
    if (auto* hostIdentity = host->getComponent<rooms::NetworkIdentity>())
        hostIdentity->rpc(call, rooms::RpcTarget::Owner, {spectatenick, own->viewId()});
}

void BHopSpectator::update() {
    if (!isLocalViewer()) return;
    // A viewer that came before any host watches the first one that comes.
    if (!target) {
        waitedForHost_ += engine().time().unscaledDeltaTime();
        if (waitedForHost_ >= kHostLookEvery) {
            waitedForHost_ = 0.0f;
            if (!engine().findAllWithTag(run::kPlayerTag).empty()) nextTarget();
        }
    }
    showTarget();
    if (!timeGo) return;
    secondsCount += engine().time().deltaTime();
    setText(secondsText, run::secondsText(secondsCount));
}

void BHopSpectator::showTarget() {
    std::string line = "Waiting for a player...";
    if (target) line = "Watching " + targetNick_ + (isFpv ? " (first person)" : " (orbit)");
    setText(targetText_, line);
}

void BHopSpectator::lateUpdate() {
    if (!isLocalViewer() || !isFpv) return;
    engine::GameObject* cam = sp_Camera.get();
    engine::GameObject* from = target_cam.get();
    // Copies the world pose each frame instead of reparenting, so the view camera stays a part of
    // the spectator object.
    if (cam && from) cam->transform().setPositionAndRotation(from->transform().position(), from->transform().rotation());
}

void BHopSpectator::onDestroy() {
    // The scene is being left (or the role switches): the host forgets us.
    if (isLocalViewer()) sendExit();
}
