// The economy panels as the menu places them: every widget lies on the
// reference screen, and every button does something when clicked.
#include "tests/economy/EconomyFixture.h"

#include "economy/CaseManager.h"
#include "economy/CaseScript.h"
#include "economy/RouletteScript.h"
#include "platform/ui/Rect.h"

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
