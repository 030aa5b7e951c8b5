// The default remote configuration shipped with the game
// (data/configurations/configs.bcf), built into the program.
#pragma once

#include <string_view>

namespace server {

std::string_view defaultConfiguration();

}  // namespace server
