#include "economy/CaseManager.h"

#include "economy/CaseScript.h"
#include "economy/shopManager.h"
#include "platform/engine/GameObject.h"

#include <string>

namespace economy {

void CaseManager::refresh() {
    for (int k = 0; k < 4; ++k) cases_count[static_cast<std::size_t>(k)] = casesCount(k);
    const std::array<ui::Text*, 4> texts = {knivesCase_text.get(), eliteknivesCase_text.get(), glovesCase_text.get(),
                                            eliteglovesCase_text.get()};
    for (std::size_t k = 0; k < texts.size(); ++k)
        if (texts[k]) texts[k]->text = std::to_string(cases_count[k]);
    selectSlot(lastSel_slot);
}

void CaseManager::selectSlot(int curr) {
    if (curr < 0 || curr >= 4) return;
    lastSel_slot = curr;
    const bool canOpen = cases_count[static_cast<std::size_t>(curr)] >= 1;
    if (ui::Button* b = openCase_btn.get()) b->interactable = canOpen;
    if (ui::Button* b = openCase_btn2.get()) b->interactable = canOpen;
}

void CaseManager::deselectSlot() {
    lastSel_slot = 0;
    for (auto& t : cases_slots)
        if (ui::Toggle* toggle = t.get()) toggle->setIsOnWithoutNotify(false);
    if (!cases_slots.empty())
        if (ui::Toggle* first = cases_slots.front().get()) first->setIsOnWithoutNotify(true);
}

void CaseManager::openCase() {
    if (cases_count[static_cast<std::size_t>(lastSel_slot)] <= 0) return;
    engine::GameObject* parent = parent_panel.get();
    if (!parent || !opencase_panel) return;
    spendCases(lastSel_slot, 1);
    CaseScript* script = opencase_panel(*parent);
    if (script) {
        script->inv_manager = inv_manager;
        script->currentCase = lastSel_slot;
        script->finalDrop = finalDrop;
        script->finalDropName = finalDropName;
        script->case_manager = this;
        script->dropPan = dropPan;
        script->shop_manager = shop_manager;
    }
    lastOpened = script;
    refresh();
}

}  // namespace economy
