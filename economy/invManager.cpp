/*
 * Shows and changes two inventories, weapons and gloves, with one set of private methods that take
 * a Side naming the fields, widgets and store keys to use. The public handlers only pick the Side.
 * A change is worked out on an InventoryRecord copy, written back to the fields and the store, and
 * then shown by rebuild, which reads the store again. The store must therefore be written before
 * rebuild runs, or the change is lost from the screen and the fields.
 */
#include "economy/invManager.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "economy/shopManager.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PreferenceStore.h"

namespace economy {

// One inventory's fields and keys, so both inventories share one set of rules.
struct invManager::Side {
    // These are references, so a Side passed by value still writes to the component's own fields.
    std::vector<int>& slotsID;
    int& count;
    int& currId;
    int& currSlot;
    int& lastSel;
    std::vector<engine::Ref<ui::Toggle>>& slots;
    std::vector<engine::Ref<ui::Image>>& images;
    std::vector<engine::ObjectRef>& checks;
    std::vector<std::string>& pictures;
    engine::Ref<ui::Button>& equipBtn;
    engine::Ref<ui::Button>& sellBtn;
    const char* slotsKey;
    const char* countKey;
    const char* idKey;
    const char* slotKey;
    int kind;  // 0 weapons, 1 gloves (sell-price lookup)

    // Copies the slots and numbers; changes to the record reach the component only when a caller
    // writes them back.
    InventoryRecord record() const { return {slotsID, count, currId, currSlot}; }
};

invManager::Side invManager::weapons() {
    using namespace core::keys;
    // The values are matched to Side's members by position, so a new or moved member must be
    // changed here and in gloves() alike.
    return {knives_slotsID, invKnives_count, curr_invID, curr_invSlot, lastSel_slot, knives_slots, knives_images,
            knives_checks, knives_image, equipitem_btn, sellitem_btn, kKnivesSlotsID, kInvKnivesCount,
            kCurrInvID, kCurrInvSlot, 0};
}

invManager::Side invManager::gloves() {
    using namespace core::keys;
    return {gloves_slotsID, invGloves_count, curr_invIDGloves, curr_invSlotGloves, lastSel_slotGloves,
            gloves_slots, gloves_images, gloves_checks, gloves_image, equipitem_btnGloves, sellitem_btnGloves,
            kGlovesSlotsID, kInvGlovesCount, kCurrInvIDGloves, kCurrInvSlotGloves, 1};
}

void invManager::start() {
    updateInv();
    updateInvGloves();
}

void invManager::updateInv() { rebuild(weapons()); }
void invManager::updateInvGloves() { rebuild(gloves()); }
void invManager::selectSlot_knives(int curr) { select(weapons(), curr); }
void invManager::selectSlot_gloves(int curr) { select(gloves(), curr); }
void invManager::deselectSlot() { deselect(weapons()); }
void invManager::deselectSlotGloves() { deselect(gloves()); }
void invManager::EquipItem() { equip(weapons()); }
void invManager::EquipItemGloves() { equip(gloves()); }
void invManager::SellItem() { sell(weapons()); }
void invManager::SellItemGloves() { sell(gloves()); }
void invManager::AddItem(int itemID, bool updateUI) { add(weapons(), itemID, updateUI); }
void invManager::AddItemGloves(int itemID, bool updateUI) { add(gloves(), itemID, updateUI); }

void invManager::load(Side s) {
    prefs::PreferenceStore& store = prefs::store();
    s.currId = store.getInt(s.idKey);
    s.currSlot = store.getInt(s.slotKey);
    s.count = store.getInt(s.countKey);
    s.slotsID = store.getIntArray(s.slotsKey);
    // The grown array is written back at once, so the migration happens on the first load only.
    if (migrateLegacySlots(s.slotsID)) {
        store.setIntArray(s.slotsKey, s.slotsID);
        store.save();
    }
}

void invManager::rebuild(Side s) {
    load(s);
    const InventoryRecord inv = s.record();
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const int slot = static_cast<int>(i);
        // The widget lists may be shorter than the slot list; a slot without a check or image is
        // handled with null.
        engine::GameObject* check = i < s.checks.size() ? s.checks[i].get() : nullptr;
        if (check) check->setActive(false);
        ui::Toggle* toggle = s.slots[i].get();
        ui::Image* image = i < s.images.size() ? s.images[i].get() : nullptr;
        const int id = itemAt(inv, slot);
        // An id without a picture is shown as an empty slot.
        const bool shown = id > 0 && id <= static_cast<int>(s.pictures.size());
        if (toggle) toggle->gameObject().setActive(shown);
        if (image) {
            image->gameObject().setActive(shown);
            // Pictures are listed by item id - 1: id 11 shows pictures[10].
            image->sprite = shown ? s.pictures[static_cast<std::size_t>(id - 1)] : std::string();
        }
        if (shown && check && isEquippedSlot(inv, slot)) check->setActive(true);
    }
    // Rebuilding drops the selection, since the items may have moved to other slots.
    deselect(s);
}

void invManager::deselect(Side s) {
    // Slot 0 also stands for no selection; sell() refuses it.
    s.lastSel = 0;
    for (auto& t : s.slots)
        if (ui::Toggle* toggle = t.get()) toggle->setIsOnWithoutNotify(false);
    // Both buttons stay off until select() turns them on for a chosen slot.
    if (ui::Button* b = s.equipBtn.get()) b->interactable = false;
    if (ui::Button* b = s.sellBtn.get()) b->interactable = false;
}

void invManager::showPrice(int itemId, int kind) {
    // The price is kept in sellcost, and sell() pays that amount, so a slot has to be selected
    // before it is sold. Both inventories share this field.
    sellcost = CountCost(ClassCostValues, itemId, kind);
    const std::string confirm = sellConfirmText(sellcost);
    const std::string caption = sellButtonText(sellcost);
    // The first two texts belong to the confirm wording, the last two to the sell button.
    for (int i = 0; i < 4; ++i)
        if (ui::Text* t = cost_texts[static_cast<std::size_t>(i)].get()) t->text = i < 2 ? confirm : caption;
}

void invManager::select(Side s, int curr) {
    s.lastSel = curr;
    // The slot toggles behave as one group: only the chosen one stays on.
    for (std::size_t i = 0; i < s.slots.size(); ++i)
        if (ui::Toggle* toggle = s.slots[i].get()) toggle->setIsOnWithoutNotify(static_cast<int>(i) == curr);
    const InventoryRecord inv = s.record();
    // The price is looked up by the item in the slot, not by the slot number; the kind decides
    // which table entries are searched.
    showPrice(itemAt(inv, curr), s.kind);
    const SlotButtons buttons = buttonsFor(inv, curr);
    if (ui::Button* b = s.equipBtn.get()) b->interactable = buttons.equip;
    if (ui::Button* b = s.sellBtn.get()) b->interactable = buttons.sell;
}

void invManager::equip(Side s) {
    InventoryRecord inv = s.record();
    equipSlot(inv, s.lastSel);
    s.currId = inv.currId;
    s.currSlot = inv.currSlot;
    prefs::PreferenceStore& store = prefs::store();
    // Both values are stored because the equipped mark needs id and slot to match; rebuild below
    // reads them back.
    store.setInt(s.idKey, s.currId);
    store.setInt(s.slotKey, s.currSlot);
    store.save();
    select(s, s.lastSel);
    rebuild(s);
}

void invManager::sell(Side s) {
    InventoryRecord inv = s.record();
    // The buttons never allow these; a direct call must not sell the
    // starting item or the equipped one either.
    if (s.lastSel <= 0 || s.lastSel >= inv.count || isEquippedSlot(inv, s.lastSel)) return;
    // Selling a slot below the equipped one moves the equipped item down: with slot 5 equipped,
    // selling slot 3 makes it slot 4. The old value shows whether the new slot has to be stored.
    const int oldSlot = inv.currSlot;
    sellSlot(inv, s.lastSel);
    s.slotsID = inv.slots;
    s.count = inv.count;
    prefs::PreferenceStore& store = prefs::store();
    if (inv.currSlot != oldSlot) {
        s.currSlot = inv.currSlot;
        store.setInt(s.slotKey, s.currSlot);
    }
    store.setInt(s.countKey, s.count);
    store.setIntArray(s.slotsKey, s.slotsID);
    // Globals saves the store, so the balance, the slots and the count land
    // in one flush.
    Globals::receivePoints(sellcost);
    // Runs after the points are credited, so the shop picks up the new balance.
    if (shopManager* shop = _shM.get()) shop->syncMoneyCount();
    // The later items have moved down a slot, so the pictures and the equipped mark are drawn anew
    // from the stored values.
    rebuild(s);
}

void invManager::add(Side s, int itemID, bool updateUI) {
    // From the store, not the fields: the screen may never have been built.
    load(s);
    InventoryRecord inv = s.record();
    // A full inventory ends here, with neither the fields nor the store changed by the add.
    if (!addItem(inv, itemID)) return;
    s.slotsID = inv.slots;
    s.count = inv.count;
    prefs::PreferenceStore& store = prefs::store();
    store.setInt(s.countKey, s.count);
    store.setIntArray(s.slotsKey, s.slotsID);
    // No points are paid on this path, so the save that sell() leaves to Globals is made here.
    store.save();
    // Without updateUI the fields and the store hold the new item, but the widgets show it only
    // after the next rebuild.
    if (updateUI) rebuild(s);
}

}  // namespace economy
