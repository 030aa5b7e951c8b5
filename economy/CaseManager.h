// The case panel: four slots, one per case kind, with the number of cases
// owned, and two open buttons that are interactive while the selected kind
// has a case. openCase spends one case of that kind at once and creates an
// opening panel (CaseScript) under parent_panel.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"

#include <array>
#include <functional>
#include <vector>

namespace economy {

class CaseScript;
class invManager;
class shopManager;

class CaseManager : public engine::Component {
public:
    // Builds an opening panel under `parent` and returns its reel script
    // (the template of the opening panel; EconomyPanels provides it).
    using PanelTemplate = std::function<CaseScript*(engine::GameObject& parent)>;

    std::array<int, 4> cases_count{};
    std::vector<engine::Ref<ui::Toggle>> cases_slots;  // in case kind order
    engine::Ref<ui::Text> knivesCase_text;
    engine::Ref<ui::Text> eliteknivesCase_text;
    engine::Ref<ui::Text> glovesCase_text;
    engine::Ref<ui::Text> eliteglovesCase_text;  // the firearms slot
    int lastSel_slot = 0;
    engine::Ref<ui::Button> openCase_btn;
    engine::Ref<ui::Button> openCase_btn2;
    PanelTemplate opencase_panel;
    engine::ObjectRef parent_panel;
    engine::Ref<invManager> inv_manager;
    engine::Ref<ui::Image> finalDrop;
    engine::Ref<ui::Text> finalDropName;
    engine::ObjectRef dropPan;
    engine::Ref<shopManager> shop_manager;

    void start() override { refresh(); }
    // Shown again (after a visit to the shop): the counts are current.
    void onEnable() override { refresh(); }

    // Counters into the texts, then selectSlot(lastSel_slot).
    void refresh();
    void selectSlot(int curr);
    void deselectSlot();
    void openCase();

    // The reel of the last opening panel created (empty once it is removed).
    engine::Ref<CaseScript> lastOpened;
};

}  // namespace economy
