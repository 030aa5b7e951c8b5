// The menu's pages by name and the buttons a player presses, from the main
// page, to reach each: `airstrafe --page` opens them, the layout tests walk
// them.
#pragma once

#include <string>
#include <vector>

namespace frontend {

struct MenuPage {
    std::string name;
    std::vector<std::string> presses;  // button paths under menuCanvas, in order
};

const std::vector<MenuPage>& menuPages();

}  // namespace frontend
