// Kept name: see docs/NAMES.md.
// The search field of a map list: shows the entries whose object name or
// shown name contains the typed text (exact, case-sensitive), all of them
// for an empty text. A search looks through every tab of the list: the
// matches are laid out together where the tab's entries go (the first
// kShownMatches of them), and a note says when nothing matches or when
// more match than are shown. An empty text puts every entry back in its
// tab and shows the chosen tab again.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace ui {
class Text;
class Toggle;
}  // namespace ui

namespace frontend {

class mapsearchHandler : public engine::Component {
public:
    static constexpr int kShownMatches = 10;  // one tab's worth
    static constexpr char kNoMatch[] = "No map matches";

    std::vector<engine::Ref<engine::GameObject>> maps_panel;  // the list's entries
    std::vector<engine::ObjectRef> tabs;                      // their tabs, in order
    std::vector<engine::Ref<ui::Toggle>> tabToggles;          // which tab is chosen
    engine::Ref<ui::Text> note;                               // "No map matches" and the like
    engine::vec2 slotStep{850.0f, 152.0f};                    // two columns of entries

    void start() override { updateSearch(""); }
    void updateSearch(const std::string& mapName);

private:
    std::vector<engine::vec2> homes_;  // each entry's place in its tab
};

}  // namespace frontend
