// An engine with the economy panels on a canvas, a fresh store with the
// menu's first-launch inventory seeds, zeroed counters and an empty
// analytics queue, for driving the economy's handlers headless.
#pragma once

#include "analytics/AnalyticsQueue.h"
#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "economy/EconomyPanels.h"
#include "economy/RandomSource.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/WidgetFactory.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testutil {

// The menu's first-launch inventory seeds (50 slots, the starting item in slot 0).
inline void seedInventories(prefs::PreferenceStore& s) {
    using namespace core::keys;
    std::vector<int> slots(50, 0);
    slots[0] = 1;
    s.setIntArray(kKnivesSlotsID, slots);
    s.setIntArray(kGlovesSlotsID, slots);
    s.setInt(kInvKnivesCount, 1);
    s.setInt(kInvGlovesCount, 1);
    s.setInt(kCurrInvID, 1);
    s.setInt(kCurrInvSlot, 0);
    s.setInt(kCurrInvIDGloves, 1);
    s.setInt(kCurrInvSlotGloves, 0);
    s.save();
}

// Zero balance and counters, in Globals and in the current store.
inline void resetEconomyState() {
    using namespace core::keys;
    Globals::points = 0;
    Globals::CasesI_count = Globals::CasesII_count = Globals::CasesIII_count = Globals::CasesIV_count = 0;
    for (const char* key : {kBpoints, kCasesI_count, kCasesII_count, kCasesIII_count, kCasesIV_count})
        prefs::store().setInt(key, 0);
    analytics::AnalyticsQueue::reset();
    economy::installRandom(economy::RandomSource(12345));
}

class EconomyTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs::installStore(prefs::PreferenceStore::open(""));
        resetEconomyState();
        seedInventories(prefs::store());
        canvas = &ui::makeCanvas(e, "MenuCanvas");
        panels = economy::buildEconomyPanels(e, *canvas);
        e.runFrame(1.0 / 60.0);
    }
    void TearDown() override { analytics::AnalyticsQueue::reset(); }

    // Clicks the button named `path` below `from` (must be interactable to act).
    void click(engine::GameObject& from, const std::string& path) {
        engine::GameObject* o = from.findChild(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_NE(o->getComponent<ui::Button>(), nullptr) << path;
        o->getComponent<ui::Button>()->click();
    }
    static std::string textOf(engine::GameObject* o) {
        return o && o->getComponent<ui::Text>() ? o->getComponent<ui::Text>()->text : std::string("<none>");
    }
    static void setPoints(int bp) {
        Globals::points = bp;
        prefs::store().setInt(core::keys::kBpoints, bp);
    }

    testutil::GlobalsGuard globals_;
    engine::Engine e;
    engine::GameObject* canvas = nullptr;
    economy::EconomyPanels panels;
};

}  // namespace testutil
