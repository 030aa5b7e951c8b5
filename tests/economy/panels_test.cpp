// The economy panels as the menu places them: every widget lies on the
// reference screen, and every button does something when clicked.
#include "tests/economy/EconomyFixture.h"

#include "economy/CaseManager.h"
#include "economy/CaseScript.h"
#include "economy/RouletteScript.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Toggle.h"

#include <functional>

using testutil::EconomyTest;

namespace {

void expectOnScreen(const engine::GameObject& o, const engine::GameObject* skip) {
    if (&o == skip) return;  // the reel's strip runs past the screen's edges on purpose
    if (o.getComponent<ui::RectTransform>()) {
        const ui::Rect r = ui::screenRectOf(o);
        EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.x + r.width <= 1920.0f && r.y + r.height <= 1080.0f)
            << o.path() << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    for (const engine::GameObject* child : o.children()) expectOnScreen(*child, skip);
}

}  // namespace

TEST_F(EconomyTest, EveryPanelLiesOnTheReferenceScreenAndEveryButtonIsWired) {
    Globals::receiveCasesI(1);
    panels.casePanel->setActive(true);
    panels.cases->selectSlot(0);
    panels.cases->openCase();
    panels.wheel->openWheel();
    e.runFrame(1.0 / 60.0);
    economy::CaseScript* reel = panels.cases->lastOpened.get();
    ASSERT_NE(reel, nullptr);
    ASSERT_NE(panels.wheel->lastOpened.get(), nullptr);
    expectOnScreen(*panels.root, reel->sp.get());

    std::vector<std::string> unwired;
    for (const auto& o : e.objects())
        if (auto* b = o->getComponent<ui::Button>(); b && b->onClick.listenerCount() == 0) unwired.push_back(o->path());
    EXPECT_TRUE(unwired.empty()) << unwired.front();
}

namespace {

// The widgets a player reads or presses, shown under `root`: every
// selectable, and every text that is not a selectable's own label.
void shownWidgets(const engine::GameObject& o, std::vector<const engine::GameObject*>& out,
                  bool inSelectable = false) {
    if (!o.activeSelf()) return;
    const bool selectable = o.getComponent<ui::Selectable>() != nullptr;
    if (selectable ||
        (o.getComponent<ui::Text>() && !inSelectable && !o.getComponent<ui::Text>()->text.empty()))
        out.push_back(&o);
    for (const engine::GameObject* child : o.children())
        shownWidgets(*child, out, inSelectable || selectable);
}

}  // namespace

// Each economy screen as a player sees it, the balance over it: no two of
// its controls or texts lie over each other (a press on "Equip" reached
// "Sell", which lay over it).
TEST_F(EconomyTest, NoTwoControlsOfAnEconomyScreenOverlap) {
    Globals::receiveCasesI(2);
    struct Screen {
        const char* name;
        std::function<engine::GameObject*()> show;  // returns the screen shown
    };
    const Screen screens[] = {
        {"shop", [&] { return panels.shopPanel->setActive(true), panels.shopPanel; }},
        {"inventory",
         [&] {
             panels.inventoryPanel->setActive(true);
             panels.inventoryPanel->findChild("WeaponsGrid/WeaponSlot0")->getComponent<ui::Toggle>()->click();
             return panels.inventoryPanel;
         }},
        {"cases", [&] { return panels.casePanel->setActive(true), panels.casePanel; }},
        {"opening",
         [&] {
             panels.casePanel->setActive(true);
             panels.cases->selectSlot(0);
             panels.cases->openCase();
             return panels.cases->lastOpened->panelRoot.get();
         }},
        {"result",
         [&] {
             panels.dropPanel->setActive(true);
             panels.dropPanel->findChild("ItemName")->getComponent<ui::Text>()->text =
                 "Butterfly knife | Crimson";
             return panels.dropPanel;
         }},
        {"wheel",
         [&] {
             panels.wheel->openWheel();
             return &panels.wheel->lastOpened->gameObject();
         }},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        engine::GameObject* screen = s.show();
        e.runFrame(1.0 / 60.0);
        ASSERT_NE(screen, nullptr);
        std::vector<const engine::GameObject*> shown{panels.bpText};
        shownWidgets(*screen, shown);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(ui::screenRectOf(*shown[i]).overlaps(ui::screenRectOf(*shown[j])))
                    << shown[i]->path() << " and " << shown[j]->path();
        for (engine::GameObject* p :
             {panels.shopPanel, panels.inventoryPanel, panels.casePanel, panels.dropPanel})
            p->setActive(false);
    }
}
