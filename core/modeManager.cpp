#include "core/modeManager.h"

#include "core/Globals.h"
#include "platform/rooms/RoomClient.h"

namespace {

// Every mode writes every flag, so nothing survives from the previous mode.
// No mode sets isMP_SpectatorView: viewing is reached by the in-map role switch.
void setMode(bool race, bool offline, bool speedrun, bool surf, bool host) {
    Globals::isRace = race;
    Globals::isOffline = offline;
    Globals::isSpeedrun = speedrun;
    Globals::isSurfMode = surf;
    Globals::isMP_SpectatorHost = host;
    Globals::isMP_SpectatorView = false;
    rooms::client().setOfflineMode(offline);
}

}  // namespace

void modeManager::start() {
    Globals::isRace = false;
    Globals::isOffline = false;
    Globals::isSpeedrun = false;
    Globals::isSurfMode = false;
    Globals::isMP_SpectatorHost = false;
    Globals::isMP_SpectatorView = false;
}

// clang-format off
//                                   race   offline speed  surf   host
void modeManager::setMode_Offline() { setMode(false, true, false, false, false); }
void modeManager::setMode_Speedrun() { setMode(false, true, true, false, false); }
void modeManager::setMode_Surf() { setMode(false, true, true, true, false); }
void modeManager::setMode_MP_Spectator() { setMode(false, false, false, false, true); }
void modeManager::setMode_MP_SpectatorWatch() { setMode(false, false, true, false, true); }
void modeManager::setMode_SurfMP() { setMode(false, false, true, true, true); }
void modeManager::setMode_MP_RaceBhop() { setMode(true, false, false, false, true); }
void modeManager::setMode_MP_RaceSpeed() { setMode(true, false, true, false, true); }
void modeManager::setMode_MP_RaceSurf() { setMode(true, false, true, true, true); }
// clang-format on

void modeManager::setDifficulty(int id) {
    Globals::difficulty = id;
}
