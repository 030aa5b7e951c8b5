// The case panel and the reel: the open buttons follow the counters, an
// open spends one case at once, the reel's stop pays by picture name and
// case kind, and a stop on a gap pushes the strip on until a cell is under
// the centre line.
#include "tests/economy/EconomyFixture.h"

#include "economy/CaseManager.h"
#include "economy/CaseScript.h"
#include "economy/PointQuery.h"
#include "economy/invManager.h"
#include "economy/shopManager.h"
#include "platform/services/Services.h"
#include "tests/common/Found.h"

using namespace core::keys;
using testutil::EconomyTest;

namespace {

class ReelTest : public EconomyTest {
protected:
    economy::CaseManager& cases() { return *panels.cases; }
    // Shows the case panel (again), which refreshes its counts.
    void openPanel() {
        panels.casePanel->setActive(false);
        panels.casePanel->setActive(true);
        e.runFrame(1.0 / 60.0);
    }
    // Opens one case of `kind` and returns its reel, built and ready to spin.
    economy::CaseScript* openOne(int kind) {
        cases().selectSlot(kind);
        click(*panels.casePanel, "OpenCaseButton");
        economy::CaseScript* reel = cases().lastOpened.get();
        EXPECT_NE(reel, nullptr);
        e.runFrame(1.0 / 60.0);
        return reel;
    }
    static void paintAll(economy::CaseScript& reel, const std::string& picture) {
        for (engine::GameObject* cell : reel.sp->children()) cell->getComponent<ui::Image>()->sprite = picture;
    }
    // Spins and runs frames until the opening panel is gone; returns frames run.
    int spinToTheEnd(economy::CaseScript& reel) {
        engine::ObjectRef panel = reel.panelRoot;
        reel.caseBttn();
        int frames = 0;
        while (panel && frames < 5000) {
            e.runFrame(1.0 / 60.0);
            ++frames;
        }
        EXPECT_FALSE(panel) << "the reel did not stop";
        return frames;
    }
    ui::Button& openButton(const char* name) {
        engine::GameObject& o = testutil::found(panels.casePanel->findChild(name), std::string("no ") + name);
        return testutil::found(o.getComponent<ui::Button>(), std::string(name) + " is not a button");
    }
};

}  // namespace

TEST_F(ReelTest, OpenButtonsFollowTheSelectedKindsCount) {
    Globals::receiveCasesI(1);
    openPanel();
    cases().selectSlot(1);  // no elite case
    EXPECT_FALSE(openButton("OpenCaseButton").interactable);
    EXPECT_FALSE(openButton("OpenCaseButton2").interactable);
    cases().openCase();
    EXPECT_EQ(cases().lastOpened.get(), nullptr);

    // Buy one, come back: the refreshed panel enables both.
    setPoints(300);
    panels.shop->buyEliteCases_1();
    panels.casePanel->setActive(false);
    panels.casePanel->setActive(true);
    EXPECT_EQ(textOf(panels.casePanel->findChild("EliteCaseSlot/Count")), "1");
    EXPECT_TRUE(openButton("OpenCaseButton").interactable);
    EXPECT_TRUE(openButton("OpenCaseButton2").interactable);
}

TEST_F(ReelTest, StripHas200CellsFromTheCaseKindsLists) {
    Globals::receiveCasesIV(1);
    openPanel();
    economy::CaseScript* reel = openOne(3);
    ASSERT_NE(reel, nullptr);
    // Spent when the panel was created, before any spin.
    EXPECT_EQ(Globals::CasesIV_count, 0);
    EXPECT_EQ(prefs::store().getInt(kCasesIV_count), 0);
    EXPECT_EQ(textOf(panels.casePanel->findChild("FirearmsCaseSlot/Count")), "0");
    ASSERT_EQ(reel->sp->children().size(), 200u);
    for (engine::GameObject* cell : reel->sp->children()) {
        const auto* c = cell->getComponent<economy::CellCollider>();
        ASSERT_NE(c, nullptr);
        const auto& list = reel->ws[3].list(c->rarity);
        const std::string& picture = cell->getComponent<ui::Image>()->sprite;
        EXPECT_NE(std::find(list.begin(), list.end(), picture), list.end()) << picture;
    }
}

TEST_F(ReelTest, StopPaysByPictureNameAndCaseKind) {
    struct Case {
        int kind;
        const char* picture;
        int bp;
        int weaponAdded, gloveAdded;
    };
    const Case cases_[] = {
        {2, "points20", 0, 0, 0},     // a gloves case does not pay "points20"
        {0, "points20", 20, 0, 0},
        {0, "knife_gold", 0, 8, 0},
        {1, "knife_artifact", 0, 11, 0},
        {2, "gloves_tiger", 0, 0, 6},
        {3, "points50", 50, 0, 0},
        {3, "knife_gold", 0, 0, 0},   // not a firearms item
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.picture);
        testutil::resetEconomyState();
        testutil::seedInventories(prefs::store());
        economy::receiveCases(c.kind, 1);
        openPanel();
        panels.dropPanel->setActive(false);
        economy::CaseScript* reel = openOne(c.kind);
        ASSERT_NE(reel, nullptr);
        paintAll(*reel, c.picture);
        spinToTheEnd(*reel);

        EXPECT_EQ(Globals::points, c.bp);
        EXPECT_EQ(prefs::store().getInt(kBpoints), c.bp);
        EXPECT_EQ(textOf(panels.bpText), std::to_string(c.bp) + " BP");
        const std::vector<int> weapons = prefs::store().getIntArray(kKnivesSlotsID);
        const std::vector<int> gloves = prefs::store().getIntArray(kGlovesSlotsID);
        EXPECT_EQ(weapons[1], c.weaponAdded);
        EXPECT_EQ(gloves[1], c.gloveAdded);
        EXPECT_EQ(prefs::store().getInt(kInvKnivesCount), c.weaponAdded ? 2 : 1);
        EXPECT_EQ(prefs::store().getInt(kInvGlovesCount), c.gloveAdded ? 2 : 1);
        // The opening ends normally whatever it paid.
        EXPECT_TRUE(panels.dropPanel->activeSelf());
        EXPECT_EQ(panels.dropPanel->findChild("FinalDrop")->getComponent<ui::Image>()->sprite, c.picture);
        EXPECT_EQ(economy::casesCount(c.kind), 0);
    }
}

TEST_F(ReelTest, StopOnAGapIsPushedOnUntilACellIsUnderTheLine) {
    Globals::receiveCasesI(1);
    openPanel();
    economy::CaseScript* reel = openOne(0);
    ASSERT_NE(reel, nullptr);
    paintAll(*reel, "points5");
    // Put the centre line on the gap after cell 40 and let the strip stand there.
    auto* strip = reel->sp->getComponent<ui::RectTransform>();
    const float pitch = 200.0f + reel->cellSpacing;
    const float lineX = economy::markerPoint(*reel->center_line).x;
    const float stripLeft = ui::screenRectOf(*reel->sp).x - strip->anchoredPosition.x;
    strip->anchoredPosition.x = lineX - stripLeft - (40.0f * pitch + 200.0f + reel->cellSpacing * 0.5f);
    ASSERT_EQ(economy::cellUnder(*reel->sp, economy::markerPoint(*reel->center_line)), nullptr);

    engine::ObjectRef panel = reel->panelRoot;
    reel->caseBttn();
    reel->scrollSpeed = 0.0f;
    e.runFrame(1.0 / 60.0);
    // -min(10, velocity * 1920 px * frame time): 10 at any ordinary frame rate.
    EXPECT_FLOAT_EQ(reel->scrollSpeed, -10.0f);
    EXPECT_EQ(reel->pushBacks, 1);
    EXPECT_EQ(Globals::points, 0);
    int frames = 0;
    while (panel && frames < 2000) {
        EXPECT_LE(reel->scrollSpeed, 0.0f);
        EXPECT_GE(reel->scrollSpeed, -10.0f);
        e.runFrame(1.0 / 60.0);
        ++frames;
    }
    EXPECT_FALSE(panel);
    EXPECT_EQ(Globals::points, 5);
}

TEST_F(ReelTest, EachFurtherGapStopInARowPushesHalfAsHard) {
    // A push as long as a whole number of cells would find a gap every time
    // and run the strip off its end; each further push is halved instead.
    Globals::receiveCasesI(1);
    openPanel();
    economy::CaseScript* reel = openOne(0);
    ASSERT_NE(reel, nullptr);
    paintAll(*reel, "points10");
    auto* strip = reel->sp->getComponent<ui::RectTransform>();
    const float pitch = 200.0f + reel->cellSpacing;
    const float lineX = economy::markerPoint(*reel->center_line).x;
    const float stripLeft = ui::screenRectOf(*reel->sp).x - strip->anchoredPosition.x;
    auto holdOnGap = [&] { strip->anchoredPosition.x = lineX - stripLeft - (40.0f * pitch + 200.0f + reel->cellSpacing * 0.5f); };

    engine::ObjectRef panel = reel->panelRoot;
    reel->caseBttn();
    reel->scrollSpeed = 0.0f;
    std::vector<float> pushes;
    int frames = 0;
    while (reel->pushBacks < 3 && frames++ < 5000) {
        holdOnGap();
        const int before = reel->pushBacks;
        e.runFrame(1.0 / 60.0);
        if (reel->pushBacks > before) pushes.push_back(reel->scrollSpeed);
    }
    EXPECT_EQ(pushes, (std::vector<float>{-10.0f, -5.0f, -2.5f}));
    while (panel && frames++ < 10000) e.runFrame(1.0 / 60.0);
    EXPECT_FALSE(panel);
    EXPECT_EQ(Globals::points, 10);
}

TEST_F(ReelTest, TheReelTicksForEveryCellThatReachesTheLine) {
    Globals::receiveCasesI(1);
    openPanel();
    economy::CaseScript* reel = openOne(0);
    ASSERT_NE(reel, nullptr);
    auto log = std::make_unique<services::LogAudio>();
    services::LogAudio* audio = log.get();
    services::setAudio(std::move(log));
    spinToTheEnd(*reel);
    int ticks = 0;
    for (const auto& p : audio->played) ticks += p.clip == services::clips::kCaseTick;
    EXPECT_GT(ticks, 20);
    services::setAudio(nullptr);
}

// A reel left alone does not move: a strip that ran from the moment its
// panel opened was past its last cell after about 11 s, and its spin then
// paid nothing.
TEST_F(ReelTest, AReelLeftAloneStandsStillAndItsLateSpinStillPays) {
    Globals::receiveCasesI(1);
    openPanel();
    economy::CaseScript* reel = openOne(0);
    ASSERT_NE(reel, nullptr);
    const float start = reel->sp->getComponent<ui::RectTransform>()->anchoredPosition.x;
    for (int i = 0; i < 20 * 60; ++i) e.runFrame(1.0 / 60.0);
    EXPECT_EQ(reel->sp->getComponent<ui::RectTransform>()->anchoredPosition.x, start);
    paintAll(*reel, "points20");
    spinToTheEnd(*reel);
    EXPECT_EQ(Globals::points, 20);
    EXPECT_EQ(panels.dropPanel->findChild("ItemName")->getComponent<ui::Text>()->text, "20 BP");
}
