// Child process for the durability test: does one economy action on a real
// store file (a purchase, a sale or a case drop) through the menu panels,
// says "done" on stdout and waits to be killed.
#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "economy/CaseManager.h"
#include "economy/CaseScript.h"
#include "economy/EconomyPanels.h"
#include "economy/RandomSource.h"
#include "economy/invManager.h"
#include "economy/shopManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/WidgetFactory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

// Seeds the store file with three weapons, 1000 points and one case, builds the menu panels over
// it and runs the action named by the second argument. It reports only after the action has
// returned, and for a drop after the opening panel is gone. A wrong argument exits with 2, a drop
// that cannot finish with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: economy_kill_helper STORE buy|sell|drop\n");
        return 2;
    }
    using namespace core::keys;
    prefs::PreferenceStore& store = prefs::installStore(prefs::PreferenceStore::open(argv[1]));
    std::vector<int> slots(50, 0);
    slots[0] = 1;
    slots[1] = 4;
    slots[2] = 9;
    store.setIntArray(kKnivesSlotsID, slots);
    store.setInt(kInvKnivesCount, 3);
    store.setInt(kCurrInvID, 1);
    store.setInt(kCurrInvSlot, 0);
    store.setInt(kBpoints, 1000);
    store.setInt(kCasesI_count, 1);
    store.save();
    // Has to follow the writes above, or the globals would miss the 1000 points and the case.
    Globals::loadSaved();
    economy::installRandom(economy::RandomSource(7));

    engine::Engine e;
    engine::GameObject& canvas = ui::makeCanvas(e, "MenuCanvas");
    economy::EconomyPanels panels = economy::buildEconomyPanels(e, canvas);
    e.runFrame(1.0 / 60.0);

    const std::string action = argv[2];
    if (action == "buy") {
        panels.shop->buyKnifeCases_5();
    } else if (action == "sell") {
        panels.inventoryPanel->setActive(true);
        e.runFrame(1.0 / 60.0);
        // Slot 2 holds id 9 and is neither the starting slot nor the equipped one, so it can be
        // sold.
        panels.inventory->selectSlot_knives(2);
        panels.inventory->SellItem();
    } else if (action == "drop") {
        panels.casePanel->setActive(true);
        e.runFrame(1.0 / 60.0);
        panels.cases->selectSlot(0);
        panels.cases->openCase();
        economy::CaseScript* reel = panels.cases->lastOpened.get();
        if (!reel) return 1;
        e.runFrame(1.0 / 60.0);
        // With the same picture in every cell, the result does not depend on where the strip
        // stops.
        for (engine::GameObject* cell : reel->sp->children()) cell->getComponent<ui::Image>()->sprite = "knife_gold";
        // This reference turns false once the panel is destroyed, which is how the loop below sees
        // the end. 5000 frames are about 83 simulated seconds.
        engine::ObjectRef panel = reel->panelRoot;
        reel->caseBttn();
        for (int i = 0; i < 5000 && panel; ++i) e.runFrame(1.0 / 60.0);
        if (panel) return 1;
    } else {
        return 2;
    }
    std::printf("done\n");
    // Output to a pipe is buffered, and this process never exits normally to flush it.
    std::fflush(stdout);
    for (;;) pause();
}
