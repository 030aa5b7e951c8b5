// What every peer of the room service agrees on: the game version, roles,
// room kinds and their names, the options of online and local rooms, the
// room properties "map" and "val" with the one number form every peer
// reads, networked object names and the vocabulary of remote calls.
// Plain rules over plain data; the scene manager, the lobby and the room
// screens call them.
#pragma once

#include "core/LocalPlayer.h"

#include "platform/rooms/RoomTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace multiplayer {

inline constexpr const char* kGameVersion = "v4.2";

// --- Properties and names ---
inline constexpr const char* kMapProperty = "map";
inline constexpr const char* kValProperty = "val";
inline constexpr const char* kPrivateMarker = "private";  // older clients: followed by ":" and the password
inline constexpr const char* kRaceRoomPrefix = "test_";   // race room names: prefix + title
inline constexpr const char* kRaceRoomMarker = "test";    // the lobby's test for a race room
inline constexpr const char* kSpeedRoomSuffix = "_speed";
inline constexpr int kOnlineRoomMaxPlayers = 100;

// --- Networked objects ---
inline constexpr const char* kPlayerResource = "FPSControllerBhop";
inline constexpr const char* kSpectatorResource = "FPSControllerSpectator";
inline constexpr const char* kLocalPlayerName = core::kLocalPlayerName;
inline constexpr const char* kLocalSpectatorName = "spectator_local";

// --- Remote calls: the complete vocabulary ---
struct RemoteCall {
    const char* name;
    rooms::RpcTarget target;
    const char* parameters;  // for people: the types in order
};
inline constexpr RemoteCall kRemoteCalls[] = {
    {"RPC_SyncSkins", rooms::RpcTarget::Others, "int knife skin, int glove skin"},
    {"RPC_SyncRank", rooms::RpcTarget::Others, "int rank"},
    {"RPC_TakeItBoy", rooms::RpcTarget::Owner, ""},
    {"RPC_Connect", rooms::RpcTarget::Owner, "string viewer nickname, int viewer object number"},
    {"RPC_Disconnect", rooms::RpcTarget::Owner, "string viewer nickname, int viewer object number"},
    {"RPC_SyncSpeed", rooms::RpcTarget::Owner, "float speed"},
    {"RPC_TimeStart", rooms::RpcTarget::Owner, "float run time"},
    {"RPC_TimeStop", rooms::RpcTarget::Owner, "float run time"},
    {"RPC_PListSync", rooms::RpcTarget::Owner, "int viewer count, string array of nicknames"},
    {"RaceFinish", rooms::RpcTarget::All, "string winner nickname, string winner time"},
};
const RemoteCall* findRemoteCall(std::string_view name);

// --- Roles and room kinds ---
enum class Role { Solo, Host, Viewer };
enum class RoomKind { ClassicSpectator, SpeedSpectator, Race, Local };

// The role the Globals flags give (solo, host or viewer).
Role roleOf(bool isOffline, bool isHost, bool isViewer);
RoomKind roomKindOf(Role role, bool isSpeedrun, bool isRace);

// The room a map scene enters: race rooms by their full name, classic
// spectator rooms by the scene name, speed ones by scene name + "_speed".
std::string roomNameFor(RoomKind kind, const std::string& scene, const std::string& raceRoomName);

// The "map" text: the scene name, or for a race scene + ":" + race mode
// text. A race's password never goes into it: every peer reads "map", so
// the password goes to the service alone, which says only that the room
// is locked (RoomInfo::hasPassword).
std::string mapText(RoomKind kind, const std::string& scene, const std::string& raceMap);

// A race room's "map" text read back, also in the older form that ended in
// "private:" + password (the service cuts that off; the password is never
// read from it). Only the first ":" and the first "private" count.
struct RaceMapText {
    std::string scene;
    std::string modeText;  // the race map key: a scene name or a speed name
    bool locked = false;   // the older form's marker was there
    bool speed = false;    // the mode text contains "speed"
};
RaceMapText readRaceMap(const std::string& text);

// "val": seconds as decimal digits with "." and no group separators,
// whatever the device's culture; reading accepts what any peer wrote.
std::string formatVal(double seconds);
std::optional<double> parseVal(std::string_view text);

// The options of the three online room kinds and of the local room.
rooms::RoomOptions onlineRoomOptions(const std::string& map, double serverTime, const std::string& password);
rooms::RoomOptions localRoomOptions();

// Recognising rooms in the lobby's list.
bool isRaceRoom(const std::string& roomName);
std::string raceTitle(const std::string& roomName);  // the name without its leading "test_"

// Race titles: `constraints` is the "&"-separated TitleConstraints value.
std::vector<std::string> splitConstraints(const std::string& constraints);
// Every occurrence of every non-empty fragment replaced by as many "*".
std::string maskTitle(const std::string& title, const std::string& constraints);
// A title may be created when it is not empty and holds no fragment (an
// empty fragment is in every title, so it refuses all).
bool titleAllowed(const std::string& title, const std::string& constraints);

}  // namespace multiplayer
