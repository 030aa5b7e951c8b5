#include "run/RPCHandler.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace {
void setText(engine::ObjectRef& o, const std::string& text) {
    if (engine::GameObject* g = o.get())
        if (auto* t = g->getComponent<ui::Text>()) t->text = text;
}
}  // namespace

// Evaluated afresh on each call, so a change of ownership or of the room flags takes effect at
// once.
bool RPCHandler::active() const {
    const auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    return identity && identity->isOwnedLocally() && Globals::isMP_SpectatorHost && !Globals::isRace;
}

void RPCHandler::start() {
    engine::Engine& e = engine();
    // The search includes inactive objects because these labels may be switched off when the run
    // starts. One that is not found is skipped below.
    host_View = e.findIncludingInactive("gameCanvas/hostViewers");
    host_List = e.findIncludingInactive("gameCanvas/hostVList");
    const bool hostScreen = Globals::isMP_SpectatorHost && !Globals::isRace;
    for (engine::ObjectRef* text : {&host_View, &host_List})
        if (*text) (*text)->setActive(hostScreen);
}

void RPCHandler::awake() {
    // Registered at creation, before the first frame a viewer's call may reach.
    if (auto* identity = gameObject().getComponent<rooms::NetworkIdentity>()) {
        identity->registerRpc("RPC_Connect", [this](const rooms::RpcCall& c) {
            connect(c.args.stringAt(0), c.args.intAt(1));
        });
        identity->registerRpc("RPC_Disconnect", [this](const rooms::RpcCall& c) {
            disconnect(c.args.stringAt(0), c.args.intAt(1));
        });
    }
}

// The name is listed in any case, the id only if its object can be found here, so the two lists
// may differ in length and their positions must not be paired. The displayed count follows the
// names.
void RPCHandler::connect(const std::string& nick, int id) {
    if (!active()) return;
    playersList.push_back(nick);
    if (rooms::client().find(id)) playersViews.push_back(id);
    rebuildDisplay();
    engine::log::info("spectators: " + nick + " watches (" + std::to_string(playersCount) + ")");
    PListSync();
}

void RPCHandler::disconnect(const std::string& nick, int id) {
    if (!active()) return;
    // Only the first match goes: if two viewers are both called "Ann", one departure leaves one
    // "Ann" in the list.
    if (auto it = std::find(playersList.begin(), playersList.end(), nick); it != playersList.end())
        playersList.erase(it);
    if (auto it = std::find(playersViews.begin(), playersViews.end(), id); it != playersViews.end())
        playersViews.erase(it);
    // Must come before the log line and PListSync, since it refreshes the playersCount that both
    // use.
    rebuildDisplay();
    engine::log::info("spectators: " + nick + " stopped watching (" + std::to_string(playersCount) + ")");
    PListSync();
}

void RPCHandler::rebuildDisplay() {
    std::string names;
    for (const std::string& n : playersList) names += n + "\n";
    setText(host_List, names);
    playersCount = static_cast<int>(playersList.size());
    setText(host_View, "Spectators: " + std::to_string(playersCount));
}

// Every send is one message to the service for all the viewers, which it
// hands to each (rooms::RoomClient::cast): a host's rate stays the same
// however many watch. The per-step samples (speed, the clock running on)
// are unreliable: a lost one is replaced by the next, and none overtakes
// a reliable stop or list sent after it.
void RPCHandler::PListSync() {
    if (!active()) return;
    rooms::client().cast("RPC_PListSync", playersViews, {playersCount, playersList}, true);
}

void RPCHandler::TimeStart(float time) {
    if (!active()) return;
    // The start itself must arrive; while grounded it repeats every frame,
    // and one a physics step is all the viewers' clocks need.
    const double now = engine().time().unscaledTime();
    const bool first = !clockRunning_;
    if (!first && now - lastStartSent_ < engine().time().fixedDeltaTime()) return;
    clockRunning_ = true;
    lastStartSent_ = now;
    toViewers("RPC_TimeStart", time, first);
}
void RPCHandler::TimeStop(float time) {
    clockRunning_ = false;
    toViewers("RPC_TimeStop", time, true);
}
void RPCHandler::SyncSpeed(float speed) {
    toViewers("RPC_SyncSpeed", speed, false);
}

void RPCHandler::toViewers(const char* call, float value, bool reliable) {
    if (!active() || playersViews.empty()) return;
    rooms::client().cast(call, playersViews, {value}, reliable);  // viewers that left are skipped
}
