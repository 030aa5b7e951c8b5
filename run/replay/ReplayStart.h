// The state a recording and its re-simulation both start from.
#pragma once

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomClient.h"

namespace run::replay {

// The process-wide room client outlives a session: a local room left by an
// earlier session in the same process would make the next map scene take it
// for a role-switch reload and create the player a frame sooner. Recording
// and re-simulation both start without one.
inline void leaveStaleLocalRoom() {
    rooms::RoomClient& client = rooms::client();
    if (client.offlineMode() && client.inRoom()) client.disconnect();
}

// A recorded run starts from the map's start with the clock at 0: no
// checkpoint or clock carried over from an earlier visit (a replay could
// not carry them, and a carried checkpoint would skip part of the course).
// The fixed steps restart too: the frames a session ran before (waiting for
// the configuration or a sign-in, as many as the network takes) would
// otherwise leave a different part of a step accumulated.
inline void startFresh(engine::Engine& engine) {
    leaveStaleLocalRoom();
    engine.time().restartFixedSteps();
    Globals::Dead = Globals::Finish = false;  // an earlier run's end is not this run's
    Globals::inGame = false;
    Globals::lastRespawn = 0;
    Globals::lastTime = 0.0f;
    Globals::Time = 0.0f;
}

}  // namespace run::replay
