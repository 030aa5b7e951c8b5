// Kept name: see docs/NAMES.md.
// The inventory screen: the weapon inventory (knives and firearms) and the
// gloves inventory, each a row of selectable slots with an equipped mark,
// an equip and a sell button. The preference store is the single source of
// truth: every change is written and flushed at once, and every rebuild
// (updateInv / updateInvGloves) reads the store again. The two inventories
// work identically; the gloves names carry "Gloves" or "gloves".
#pragma once

#include "economy/EconomyRules.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"

#include <array>
#include <string>
#include <vector>

namespace economy {

class shopManager;

class invManager : public engine::Component {
public:
    // Weapon inventory, as last read or written.
    std::vector<int> knives_slotsID;
    int invKnives_count = 0;
    int curr_invID = 0;
    int curr_invSlot = 0;
    int lastSel_slot = 0;
    std::vector<engine::Ref<ui::Toggle>> knives_slots;  // one per slot shown
    std::vector<engine::Ref<ui::Image>> knives_images;
    std::vector<engine::ObjectRef> knives_checks;  // equipped marks
    std::vector<std::string> knives_image;         // item pictures by id - 1
    engine::Ref<ui::Button> equipitem_btn;
    engine::Ref<ui::Button> sellitem_btn;

    // Gloves inventory.
    std::vector<int> gloves_slotsID;
    int invGloves_count = 0;
    int curr_invIDGloves = 0;
    int curr_invSlotGloves = 0;
    int lastSel_slotGloves = 0;
    std::vector<engine::Ref<ui::Toggle>> gloves_slots;
    std::vector<engine::Ref<ui::Image>> gloves_images;
    std::vector<engine::ObjectRef> gloves_checks;
    std::vector<std::string> gloves_image;
    engine::Ref<ui::Button> equipitem_btnGloves;
    engine::Ref<ui::Button> sellitem_btnGloves;

    // 0, 1: the sell dialog's confirmation texts; 2, 3: the sell buttons' captions.
    std::array<engine::Ref<ui::Text>, 4> cost_texts;
    int sellcost = 0;
    std::vector<ClassCosts> ClassCostValues;
    engine::Ref<shopManager> _shM;  // kept spelling

    void start() override;

    void updateInv();
    void updateInvGloves();
    void selectSlot_knives(int curr);
    void selectSlot_gloves(int curr);
    void deselectSlot();
    void deselectSlotGloves();
    void EquipItem();
    void EquipItemGloves();
    void SellItem();
    void SellItemGloves();
    void AddItem(int itemID, bool updateUI);
    void AddItemGloves(int itemID, bool updateUI);

private:
    struct Side;
    Side weapons();
    Side gloves();
    void load(Side s);  // the fields from the store (with the 25-slot migration)
    void rebuild(Side s);
    void select(Side s, int curr);
    void deselect(Side s);
    void equip(Side s);
    void sell(Side s);
    void add(Side s, int itemID, bool updateUI);
    void showPrice(int itemId, int kind);
};

}  // namespace economy
