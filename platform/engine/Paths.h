// Where the game keeps its files on this machine.
#pragma once

#include <string>

namespace engine {

// The user's data folder for airstrafe: $XDG_DATA_HOME/airstrafe, else
// ~/.local/share/airstrafe. Created when missing.
std::string userDataDir();

// The user's configuration folder: $XDG_CONFIG_HOME/airstrafe, else
// ~/.config/airstrafe. Not created.
std::string userConfigDir();

}  // namespace engine
