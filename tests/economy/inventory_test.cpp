// The inventory screen driven through its widgets: migration of the older
// 25-slot form, sales below and above the equipped slot, the equipped mark
// with duplicate ids, the button rules and a full inventory.
#include "tests/economy/EconomyFixture.h"

#include "economy/EconomyRules.h"
#include "economy/EconomySceneData.h"
#include "economy/invManager.h"
#include "platform/ui/Toggle.h"
#include "tests/common/Found.h"

using namespace core::keys;
using testutil::EconomyTest;

namespace {

class InventoryTest : public EconomyTest {
protected:
    // Stores a weapon inventory (slot array padded to 50) and opens the screen.
    void storeWeapons(std::vector<int> ids, int currSlot) {
        prefs::PreferenceStore& s = prefs::store();
        const int count = static_cast<int>(ids.size());
        const int currId = ids[static_cast<std::size_t>(currSlot)];
        ids.resize(50, 0);
        s.setIntArray(kKnivesSlotsID, ids);
        s.setInt(kInvKnivesCount, count);
        s.setInt(kCurrInvID, currId);
        s.setInt(kCurrInvSlot, currSlot);
        s.save();
        open();
    }
    void open() {
        panels.inventoryPanel->setActive(true);
        e.runFrame(1.0 / 60.0);
        inv().updateInv();
    }
    economy::invManager& inv() { return *panels.inventory; }
    engine::GameObject& slot(int i) {
        const std::string path = "WeaponsGrid/WeaponSlot" + std::to_string(i);
        return testutil::found(panels.inventoryPanel->findChild(path), "no " + path);
    }
    bool marked(int i) {
        return testutil::found(slot(i).findChild("Equipped"), "no Equipped mark").activeSelf();
    }
    void select(int i) {
        testutil::found(slot(i).getComponent<ui::Toggle>(), "the slot is not a toggle").click();
    }
    ui::Button& button(const std::string& name) {
        engine::GameObject& o =
            testutil::found(panels.inventoryPanel->findChild("WeaponsActions/" + name), "no " + name);
        return testutil::found(o.getComponent<ui::Button>(), name + " is not a button");
    }
    void sellSelected() {
        click(*panels.inventoryPanel, "WeaponsActions/SellButton");
        click(*panels.inventoryPanel, "WeaponsSellDialog/OkButton");
    }
    std::vector<int> storedWeapons() { return prefs::store().getIntArray(kKnivesSlotsID); }
};

}  // namespace

TEST_F(InventoryTest, TwentyFiveSlotFormGrowsToFiftyAndIsWrittenBack) {
    std::vector<int> old(25, 0);
    old[0] = 1;
    old[1] = 9;
    prefs::store().setIntArray(kKnivesSlotsID, old);
    prefs::store().setInt(kInvKnivesCount, 2);
    open();
    std::vector<int> expected = old;
    expected.resize(50, 0);
    // Checking the store as well as the manager's field means that growing the array in memory
    // alone would not pass.
    EXPECT_EQ(storedWeapons(), expected);
    EXPECT_EQ(inv().knives_slotsID, expected);
    // A count of 2 shows slot 1 and hides slot 2, although the array now has 50 entries.
    EXPECT_TRUE(slot(1).activeSelf());
    EXPECT_EQ(slot(1).findChild("Picture")->getComponent<ui::Image>()->sprite, "knife_sauce");
    EXPECT_FALSE(slot(2).activeSelf());
}

TEST_F(InventoryTest, SellingBelowOrAboveTheEquippedSlot) {
    struct Case {
        int equipped, sold, equippedAfter;
        std::vector<int> after;
    };
    // Ids 1..6 in slots 0..5.
    const Case cases[] = {
        {5, 3, 4, {1, 2, 3, 5, 6}},  // below: the equipped item moves down with its slot
        {3, 5, 3, {1, 2, 3, 4, 5}},  // above: the equipped slot stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("equipped " + std::to_string(c.equipped) + ", sold " + std::to_string(c.sold));
        setPoints(10);
        storeWeapons({1, 2, 3, 4, 5, 6}, c.equipped);
        const int soldId = c.sold + 1;
        const int price = economy::CountCost(economy::defaultClassCostValues(), soldId, 0);
        // A price of 0 would let the balance checks below pass without any payment.
        ASSERT_GT(price, 0);
        select(c.sold);
        // Both texts are read before the sale, because selecting a slot is what fills in the
        // price.
        EXPECT_EQ(textOf(panels.inventoryPanel->findChild("WeaponsActions/SellButton/Text")),
                  "Sell\n\n\n" + std::to_string(price) + " BP");
        EXPECT_EQ(textOf(panels.inventoryPanel->findChild("WeaponsSellDialog/Message")),
                  "Confirm\n\nSell Weapon, " + std::to_string(price));
        sellSelected();

        std::vector<int> expected = c.after;
        // Later items close the gap and the freed place at the end becomes 0.
        expected.resize(50, 0);
        EXPECT_EQ(storedWeapons(), expected);
        EXPECT_EQ(prefs::store().getInt(kInvKnivesCount), 5);
        EXPECT_EQ(prefs::store().getInt(kCurrInvSlot), c.equippedAfter);
        // The equipped item keeps its id even when its slot moves: with slot 5 equipped, selling
        // slot 3 leaves id 6 equipped in slot 4.
        EXPECT_EQ(prefs::store().getInt(kCurrInvID), c.equipped + 1);
        EXPECT_EQ(Globals::points, 10 + price);
        EXPECT_EQ(prefs::store().getInt(kBpoints), 10 + price);
        EXPECT_EQ(textOf(panels.bpText), std::to_string(10 + price) + " BP");
        // Goes through all six old slots, so a mark left behind on the slot the item moved from is
        // caught.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(marked(i), i == c.equippedAfter) << i;
    }
}

TEST_F(InventoryTest, OnlyTheEquippedOfTwoEqualItemsIsMarked) {
    storeWeapons({1, 7, 7}, 2);
    // Slots 1 and 2 both hold id 7, so a mark chosen by id would appear twice; the stored slot
    // decides.
    EXPECT_FALSE(marked(0));
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(marked(2));
    // The other copy may be equipped and sold; the equipped one neither.
    select(1);
    EXPECT_TRUE(button("EquipButton").interactable);
    EXPECT_TRUE(button("SellButton").interactable);
    select(2);
    EXPECT_FALSE(button("EquipButton").interactable);
    EXPECT_FALSE(button("SellButton").interactable);
}

TEST_F(InventoryTest, StartingSlotEquipsButNeverSells) {
    storeWeapons({1, 4}, 1);
    select(0);
    EXPECT_TRUE(button("EquipButton").interactable);
    // Slot 1 is the equipped one here, so the refusal comes from slot 0 being the starting slot.
    EXPECT_FALSE(button("SellButton").interactable);
    // A direct call cannot sell it either.
    inv().SellItem();
    EXPECT_EQ(prefs::store().getInt(kInvKnivesCount), 2);

    // Relies on slot 0 still being selected after the refused sale.
    click(*panels.inventoryPanel, "WeaponsActions/EquipButton");
    EXPECT_EQ(prefs::store().getInt(kCurrInvID), 1);
    EXPECT_EQ(prefs::store().getInt(kCurrInvSlot), 0);
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    // The rebuild clears the selection.
    EXPECT_EQ(inv().lastSel_slot, 0);
    EXPECT_FALSE(button("EquipButton").interactable);
}

TEST_F(InventoryTest, FullInventoryRefusesAndWritesNothing) {
    std::vector<int> full(50, 2);
    full[0] = 1;
    storeWeapons(full, 0);
    // Kept as raw text, so any change to the stored form counts, not just a changed id.
    const std::string before = prefs::store().getString(kKnivesSlotsID);
    inv().AddItem(5, true);
    EXPECT_EQ(prefs::store().getString(kKnivesSlotsID), before);
    EXPECT_EQ(prefs::store().getInt(kInvKnivesCount), 50);

    // One below full still takes it, in slot count.
    inv().AddItemGloves(6, true);
    std::vector<int> gloves = prefs::store().getIntArray(kGlovesSlotsID);
    ASSERT_EQ(gloves.size(), 50u);
    EXPECT_EQ(gloves[1], 6);
    EXPECT_EQ(prefs::store().getInt(kInvGlovesCount), 2);
}

TEST_F(InventoryTest, AddingReadsTheStoreEvenBeforeTheScreenWasBuilt) {
    // The inventory panel was never opened: its fields are empty, the store is not.
    storeWeapons({1, 3, 8}, 0);
    panels.inventoryPanel->setActive(false);
    // Storing has just opened the panel, so the fields are blanked by hand. An add that worked
    // from them would lose items 1, 3 and 8; reading the store puts 12 in slot 3.
    inv().knives_slotsID.clear();
    inv().invKnives_count = 0;
    inv().AddItem(12, false);
    std::vector<int> expected = {1, 3, 8, 12};
    expected.resize(50, 0);
    EXPECT_EQ(storedWeapons(), expected);
}
