// What the configuration reader needs from the rest of the game: whether the
// network was reachable at start-up and the two service addresses. Kept in
// one place so the reader does not depend on where these live.
#pragma once

#include <string>

namespace remote {

bool haveInternet();          // Globals.haveInternet
std::string configUrl();      // the remote-configuration URL of the settings
std::string timeSourceUrl();  // the time source of the settings

}  // namespace remote
