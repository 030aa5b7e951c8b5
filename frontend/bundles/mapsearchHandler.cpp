#include "frontend/bundles/mapsearchHandler.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Toggle.h"

namespace frontend {

namespace {

bool matches(const engine::GameObject& entry, const std::string& text) {
    if (entry.name().find(text) != std::string::npos) return true;
    const engine::GameObject* caption = entry.findChild("Text");
    const ui::Text* shown = caption ? caption->getComponent<ui::Text>() : nullptr;
    return shown && shown->text.find(text) != std::string::npos;
}

}  // namespace

void mapsearchHandler::updateSearch(const std::string& mapName) {
    if (homes_.size() != maps_panel.size()) {
        homes_.clear();
        for (auto& entry : maps_panel) {
            const ui::RectTransform* rt = entry ? entry->getComponent<ui::RectTransform>() : nullptr;
            homes_.push_back(rt ? rt->anchoredPosition : engine::vec2{0.0f, 0.0f});
        }
    }
    const bool searching = !mapName.empty();
    int found = 0;
    for (std::size_t i = 0; i < maps_panel.size(); ++i) {
        engine::GameObject* o = maps_panel[i].get();
        if (!o) continue;
        const bool match = !searching || matches(*o, mapName);
        const bool shown = match && (!searching || found < kShownMatches);
        if (ui::RectTransform* rt = o->getComponent<ui::RectTransform>()) {
            const float column = static_cast<float>(found % 2), row = static_cast<float>(found / 2);
            rt->anchoredPosition =
                searching ? engine::vec2{column * slotStep.x, row * slotStep.y} : homes_[i];
        }
        o->setActive(shown);
        if (match) ++found;
    }
    // Every tab's matches show while searching; afterwards the chosen tab.
    for (std::size_t k = 0; k < tabs.size(); ++k) {
        engine::GameObject* tab = tabs[k].get();
        if (!tab) continue;
        const ui::Toggle* chosen = k < tabToggles.size() ? tabToggles[k].get() : nullptr;
        tab->setActive(searching || (chosen ? chosen->isOn() : k == 0));
    }
    if (ui::Text* t = note.get()) {
        if (!searching)
            t->text.clear();
        else if (found == 0)
            t->text = kNoMatch;
        else if (found > kShownMatches)
            t->text = std::to_string(found) + " maps match: type more of the name";
        else
            t->text.clear();
    }
}

}  // namespace frontend
