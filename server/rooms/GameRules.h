// The few words of the game's own vocabulary the room service checks,
// because a member's word alone cannot be trusted for them:
// - "RaceFinish" on the race controller names a winner: only a racer (a
//   peer with a player object) may send it, and only naming itself; so is
//   "RaceReport", a racer's word that it had not finished;
// - calls that act on another player's body (the slash's knock-up) come
//   from a player near enough to have made them, and only a few a second;
// - the "map" property once carried a race's password in the clear
//   ("scene:mode" + "private:" + password): the service keeps the password
//   and passes on only "scene:mode".
#pragma once

#include <string>
#include <string_view>

namespace server::rules {

inline constexpr std::string_view kPlayerResource = "FPSControllerBhop";
inline constexpr std::string_view kRaceFinishCall = "RaceFinish";
inline constexpr std::string_view kRaceReportCall = "RaceReport";
inline constexpr std::string_view kMapProperty = "map";
inline constexpr std::string_view kValProperty = "val";
inline constexpr std::string_view kPrivateMarker = "private";

// Calls on another's player object that move it.
bool actsOnAnotherPlayer(std::string_view call);
// The slash reaches 2 units; positions reach the service up to a send
// interval and a trip late, so it allows three times that.
inline constexpr float kReachLimit = 6.0f;
// Such calls per sender: a burst of 3, then 2 a second.
inline constexpr double kActRate = 2.0;
inline constexpr double kActBurst = 3.0;

// A "map" text without its password: everything before the first
// "private". `password` gets the text after "private:" ("" when none).
std::string withoutPassword(const std::string& map, std::string& password);

}  // namespace server::rules
