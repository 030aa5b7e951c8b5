// The search field of a map list: shows the entries whose object name
// contains the typed text (exact, case-sensitive), all of them for an empty
// text.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace frontend {

class mapsearchHandler : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> maps_panel;  // the list's entries

    void start() override { updateSearch(""); }
    void updateSearch(const std::string& mapName);
};

}  // namespace frontend
