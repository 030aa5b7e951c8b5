// The economy pressed as a new player presses it: fingers on the screen
// rectangles of the real menu (layout, hit test and dispatcher), on the
// real client session with a real store file. A case bought, opened, left
// alone for 20 s and then spun; a case left before its spin; a skin
// equipped by a press on the word "Equip" and then seen in the hands in a
// map; a wheel spin that turns the drawn wheel and says what it paid. Each
// ends with the main menu taking presses again.
#include "app/ClientSession.h"
#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "economy/EconomyRules.h"
#include "economy/EconomySceneData.h"
#include "economy/PointQuery.h"
#include "economy/RouletteScript.h"
#include "frontend/menuBackKey.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/render/HandsLook.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Rect.h"
#include "run/HandSkins.h"
#include "run/PlayerAppearance.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/common/RunUntil.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kMenu = "menuCanvas/";
const std::string kEconomy = "menuCanvas/Economy/";
// The balance is moved to a canvas of its own, drawn over every page.
const std::string kBalance = "balanceCanvas/BPText";

class EconomyPlay : public ::testing::Test {
protected:
    EconomyPlay() {
        setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir_.file("config").c_str(), 1);
        for (const char* v : {"AIRSTRAFE_SETTINGS", "AIRSTRAFE_CONFIG_URL", "AIRSTRAFE_PREFS"}) unsetenv(v);
    }
    ~EconomyPlay() override {
        session.reset();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        prefs::installStore(prefs::PreferenceStore::open(""));
    }

    // The session on a fresh store; `seed` writes the store before the menu reads it.
    void openMenu(const std::function<void(prefs::PreferenceStore&)>& seed) {
        app::SessionOptions options;
        options.storePath = dir_.file("prefs.sqlite");
        options.dataDir = dir_.file("server");
        session.emplace(options);
        std::string error;
        ASSERT_TRUE(session->open(error)) << error;
        seed(prefs::store());
        prefs::store().save();
        ASSERT_TRUE(e().scenes().loadNow("menu"));
        e().runFrames(3, kFrame);
    }

    engine::Engine& e() { return session->engine(); }

    // A finger down and up on the middle of the object's rectangle, as the
    // window sends it; whatever the hit test finds there is what is pressed.
    // Returns the object that took the press (nullptr: nothing did, or it is gone).
    engine::GameObject* press(const std::string& path) {
        engine::GameObject* o = e().find(path);
        EXPECT_NE(o, nullptr) << path << " is not on screen";
        if (!o) return nullptr;
        const ui::vec2 at = ui::screenRectOf(*o).center();
        ui::Selectable* took = fingers().dispatch(7, at, ui::PointerPhase::Down);
        // The press may remove what took it (a back button), so hold it by reference.
        const engine::ObjectRef taker(took ? &took->gameObject() : nullptr);
        fingers().dispatch(7, at, ui::PointerPhase::Up);
        e().runFrame(kFrame);
        return taker.get();
    }
    // The object a press in the middle of `path` would reach.
    engine::GameObject* wouldPress(const std::string& path) {
        engine::GameObject* o = e().find(path);
        if (!o) return nullptr;
        ui::Selectable* s = fingers().hitTest(ui::screenRectOf(*o).center());
        return s ? &s->gameObject() : nullptr;
    }
    // The main page takes presses again: each button of it is what a press on it reaches.
    void expectMenuUsable() {
        e().runFrame(kFrame);  // a closed panel is destroyed at the end of its frame; the page returns on the next
        for (const char* button :
             {"classicButton", "shopButton", "casesButton", "inventoryButton", "wheelButton"}) {
            const std::string path = kMenu + "mainmenu_panel/" + button;
            ASSERT_NE(e().find(path), nullptr) << button << " is not shown";
            EXPECT_EQ(wouldPress(path), e().find(path)) << button << " is covered";
        }
    }

    bool runUntil(const std::function<bool()>& done, double seconds) {
        return testutil::runUntil(e(), done, testutil::FrameBudget::simulated(seconds, kFrame));
    }
    // Wall time too: the server time comes over loopback HTTP.
    bool waitFor(const std::function<bool()>& done, int milliseconds) {
        testutil::FrameBudget budget = testutil::FrameBudget::frameCount((milliseconds + 4) / 5, kFrame);
        budget.sleepPerFrame = std::chrono::milliseconds(5);
        return testutil::runUntil(e(), done, budget);
    }
    std::string text(const std::string& path) {
        engine::GameObject* o = e().find(path);
        const ui::Text* t = o ? o->getComponent<ui::Text>() : nullptr;
        return t ? t->text : std::string("<none>");
    }

    ui::PointerDispatcher& fingers() {
        if (!fingers_) fingers_.emplace(e());
        return *fingers_;
    }

    testutil::GlobalsGuard globals_;  // no flags left by a map an earlier test played
    testutil::TempDir dir_;
    std::optional<app::ClientSession> session;
    std::optional<ui::PointerDispatcher> fingers_;
};

void seedSlots(prefs::PreferenceStore& s, const char* key, const char* countKey, std::vector<int> ids) {
    const int count = static_cast<int>(ids.size());
    ids.resize(50, 0);
    s.setIntArray(key, ids);
    s.setInt(countKey, count);
}

// The reel stands still until the spin: after 20 s with the opening panel
// up, the spin still stops on a cell, pays it, names it under its picture,
// and the menu takes presses again.
TEST_F(EconomyPlay, BuyACaseOpenItWaitTwentySecondsSpinAndItPays) {
    openMenu([](prefs::PreferenceStore& s) { s.setInt(core::keys::kBpoints, 100); });
    ASSERT_EQ(Globals::points, 100);
    const int cases = Globals::CasesI_count;  // a new player's first cases included

    press(kMenu + "mainmenu_panel/shopButton");
    press(kEconomy + "ShopPanel/buyKnifeCases_1");
    EXPECT_EQ(Globals::CasesI_count, cases + 1);
    EXPECT_EQ(text(kBalance), "0 BP") << "the balance shows over the shop";
    press(kEconomy + "ShopPanel/SuccessPanel/OkButton");
    press(kEconomy + "ShopPanel/CloseButton");

    press(kMenu + "mainmenu_panel/casesButton");
    press(kEconomy + "CasePanel/KnifeCaseSlot");
    press(kEconomy + "CasePanel/OpenCaseButton");
    EXPECT_EQ(Globals::CasesI_count, cases);
    const std::string panel = kEconomy + "CaseOpenings/OpenCasePanel/";
    ASSERT_NE(e().find(panel + "SpinButton"), nullptr);

    runUntil([] { return false; }, 20.0);  // the player looks at the reel for a while
    const int itemsBefore = prefs::store().getInt(core::keys::kInvKnivesCount);
    press(panel + "SpinButton");
    ASSERT_TRUE(runUntil([&] { return e().find(kEconomy + "DropPanel") != nullptr; }, 30.0))
        << "the reel never stopped on a cell";

    const std::string won = e().find(kEconomy + "DropPanel/FinalDrop")->getComponent<ui::Image>()->sprite;
    EXPECT_FALSE(won.empty());
    EXPECT_EQ(text(kEconomy + "DropPanel/ItemName"), economy::itemTitle(won));
    const core::Drop drop = core::dropFor(0, won);
    ASSERT_FALSE(drop.empty()) << won << " pays nothing in a knife case";
    if (drop.bp > 0) {
        EXPECT_EQ(Globals::points, drop.bp);
        EXPECT_EQ(text(kBalance), economy::bpText(drop.bp));
    } else {
        EXPECT_EQ(prefs::store().getInt(core::keys::kInvKnivesCount), itemsBefore + 1);
    }
    EXPECT_EQ(e().find(kEconomy + "CaseOpenings/OpenCasePanel"), nullptr);

    press(kEconomy + "DropPanel/CloseButton");
    press(kEconomy + "CasePanel/CloseButton");
    expectMenuUsable();
}

// Backing out of an opening before its spin gives the case back.
TEST_F(EconomyPlay, LeavingAnOpeningBeforeTheSpinGivesTheCaseBack) {
    openMenu([](prefs::PreferenceStore& s) { s.setInt(core::keys::kCasesIII_count, 1); });
    auto* backKey = e().find("backKey")->getComponent<menuBackKey>();
    press(kMenu + "mainmenu_panel/casesButton");
    press(kEconomy + "CasePanel/GlovesCaseSlot");
    press(kEconomy + "CasePanel/OpenCaseButton");
    EXPECT_EQ(Globals::CasesIII_count, 0);
    runUntil([] { return false; }, 5.0);
    press(kEconomy + "CaseOpenings/OpenCasePanel/BackButton");
    EXPECT_EQ(e().find(kEconomy + "CaseOpenings/OpenCasePanel"), nullptr);
    EXPECT_EQ(Globals::CasesIII_count, 1);
    EXPECT_EQ(text(kEconomy + "CasePanel/GlovesCaseSlot/Count"), "1");

    // The back key (Escape) does the same and leaves the case panel open.
    press(kEconomy + "CasePanel/OpenCaseButton");
    ASSERT_NE(e().find(kEconomy + "CaseOpenings/OpenCasePanel"), nullptr);
    backKey->back();
    e().runFrame(kFrame);
    EXPECT_EQ(e().find(kEconomy + "CaseOpenings/OpenCasePanel"), nullptr);
    EXPECT_EQ(Globals::CasesIII_count, 1);
    ASSERT_NE(e().find(kEconomy + "CasePanel"), nullptr);
    press(kEconomy + "CasePanel/CloseButton");
    expectMenuUsable();
}

// A press on the word "Equip" equips (it used to land on Sell, which lay
// over it); the map's hands then hold the karambit in its venom look.
TEST_F(EconomyPlay, EquipByItsLabelAndTheHandsInTheMapChange) {
    openMenu([](prefs::PreferenceStore& s) {
        seedSlots(s, core::keys::kKnivesSlotsID, core::keys::kInvKnivesCount, {1, 19});
        s.setInt(core::keys::kShowHands, 1);
    });
    press(kMenu + "mainmenu_panel/inventoryButton");
    const std::string inv = kEconomy + "InventoryPanel/";
    press(inv + "WeaponsGrid/WeaponSlot1");
    EXPECT_EQ(text(inv + "SelectedName"), "Karambit | Venom");
    EXPECT_EQ(text(inv + "WeaponsActions/SellButton/Text"), "Sell\n\n\n1200 BP");
    engine::GameObject* took = press(inv + "WeaponsActions/EquipButton/Text");
    EXPECT_EQ(took, e().find(inv + "WeaponsActions/EquipButton"));
    EXPECT_EQ(e().find(inv + "WeaponsSellDialog"), nullptr) << "the press opened the sell dialog";
    EXPECT_EQ(prefs::store().getInt(core::keys::kCurrInvID), 19);
    EXPECT_NE(e().find(inv + "WeaponsGrid/WeaponSlot1/Equipped"), nullptr);
    press(inv + "CloseButton");
    expectMenuUsable();

    press(kMenu + "mainmenu_panel/classicButton");
    press(kMenu + "bhopclassic_panel/tabToggles/tab_0");
    press(kMenu + "bhopclassic_panel/tab_0/bhop_first");
    ASSERT_TRUE(
        runUntil([&] { return e().scenes().active().name == "bhop_first" && e().find("playa_local"); }, 5.0));
    e().runFrames(3, kFrame);
    const auto* appearance = e().find("playa_local")->getComponent<PlayerAppearance>();
    ASSERT_NE(appearance, nullptr);
    const engine::GameObject* hands = appearance->hands.get();
    ASSERT_NE(hands, nullptr);
    const auto* look = hands->getComponent<render::HandsLook>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->held, render::HandsLook::Held::Knife);
    EXPECT_EQ(look->weapon, run::weaponSkinColour(19));
    EXPECT_EQ(look->weaponPattern, render::HandsLook::Pattern::Stripes);
    EXPECT_NE(hands->findChild("handsKarambit"), nullptr);
    EXPECT_TRUE(hands->findChild("handsKarambit")->activeSelf());
}

// The wheel as drawn: the picture turns with the spin, stops with the
// pointer on the segment that pays, the panel says what it paid, and Back
// returns to the menu.
TEST_F(EconomyPlay, TheWheelTurnsStopsOnWhatItPaysAndSaysSo) {
    openMenu([](prefs::PreferenceStore&) {});
    press(kMenu + "mainmenu_panel/wheelButton");
    const std::string wheel = kEconomy + "WheelParent/WheelPanel/";
    ASSERT_NE(e().find(wheel + "SpinButton"), nullptr);
    ASSERT_TRUE(waitFor([&] { return text(wheel + "SpinButton/Text") == "Spin"; }, 10000))
        << "no server time";

    const int bp = Globals::points, knife = Globals::CasesI_count, gloves = Globals::CasesIII_count;
    engine::GameObject* disc = e().find(wheel + "Wheel");
    ASSERT_NE(disc, nullptr);
    press(wheel + "SpinButton");
    runUntil([] { return false; }, 0.5);
    auto* script = e().find(kEconomy + "WheelParent/WheelPanel")->getComponent<economy::RouletteScript>();
    ASSERT_TRUE(script->isRotate);
    EXPECT_GT(std::fabs(engine::toEuler(disc->transform().rotation()).z), 0.5f)
        << "the drawn wheel stands still";
    ASSERT_TRUE(runUntil([&] { return !script->isRotate; }, 30.0));

    // The segment under the pointer, by the angle the picture is drawn at.
    const float drawn = std::fmod(360.0f - engine::toEuler(disc->transform().rotation()).z, 360.0f);
    const auto* turning = disc->getComponent<economy::WheelDisc>();
    const float off = std::fmod(std::fabs(drawn - turning->angleDegrees), 360.0f);
    EXPECT_TRUE(off < 0.5f || off > 359.5f)
        << "drawn at " << drawn << ", tested at " << turning->angleDegrees;
    const ui::vec2 pointer = economy::markerPoint(*e().find(wheel + "CenterArrow"));
    engine::GameObject* under = economy::segmentUnder(*turning, pointer);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(script->lastPrize, under->name());

    const economy::WheelPrize prize = economy::wheelPrize(under->name());
    EXPECT_EQ(Globals::points, bp + prize.bp);
    EXPECT_EQ(Globals::CasesI_count, knife + prize.knifeCases);
    EXPECT_EQ(Globals::CasesIII_count, gloves + prize.glovesCases);
    EXPECT_EQ(text(wheel + "PrizeText"), "You won " + economy::wheelPrizeTitle(prize));
    EXPECT_EQ(e().find(wheel + "PrizeImage")->getComponent<ui::Image>()->sprite,
              economy::wheelPrizePicture(prize));

    press(wheel + "BackButton");
    EXPECT_EQ(e().find(kEconomy + "WheelParent/WheelPanel"), nullptr);
    expectMenuUsable();
}

}  // namespace
