// What the configuration reader needs from the rest of the game: whether the
// network was reachable at start-up and the two service addresses. Kept in
// one place so the reader does not depend on where these live.
#pragma once

#include "remote/ConfigParser.h"

#include <cstddef>
#include <string>

namespace remote {

// The largest answers the reader accepts: a configuration download, and a
// time request (only its Date header is read; the body is a few bytes).
inline constexpr std::size_t kMaxConfigAnswerBytes = kMaxConfigBytes;
inline constexpr std::size_t kMaxClockAnswerBytes = 64 * 1024;

bool haveInternet();          // Globals.haveInternet
std::string configUrl();      // the remote-configuration URL of the settings
std::string timeSourceUrl();  // the time source of the settings

}  // namespace remote
