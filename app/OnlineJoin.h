// `airstrafe --join race|host|viewer|races|locked`: the window goes straight
// into an online room through the menu's own controls, as a player would
// click them: the races page's create-room form for a race (joining it when
// the title is taken), the online map list for a host, and a host's "Watch"
// control once in the map for a viewer. "races" only opens the races page;
// "locked" also taps the row of the race titled --room once it is listed.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

struct JoinOptions {
    std::string role;             // empty: none; "race", "host" or "viewer"
    std::string map = "bhop_first";
    std::string title = "bots";   // the race title (room "test_" + title)
};

const std::vector<std::string>& joinRoles();

// Presses the menu's controls for the role (the menu scene must be loaded
// and started). False with `error` set when a control is missing or refuses.
bool joinOnline(engine::Engine& e, const JoinOptions& options, std::string& error);

}  // namespace app
