/*
 * Checks the rank pictures, the provider texts and the update notice on components added by hand
 * to fresh objects. References such as the image, texts or notice are set before the first
 * frames() call, because that is when the components start. The rank display reads its rank from
 * the shared preference store, while the update checker takes the newest version from an
 * ExcelParser on the same object.
 */
#include "core/PrefKeys.h"
#include "core/RankTiers.h"
#include "frontend/RanksManager.h"
#include "frontend/UpdatesCheker.h"
#include "frontend/platformManager.h"
#include "remote/ExcelParser.h"
#include "tests/frontend/FrontendFixture.h"

namespace {

using Ranks = fronttest::FrontendTest;

// The pairs sit on both sides of a step: 10 still gives picture 0 and 11 gives 1. Negative ranks
// share picture 0, and from 2026 upwards the picture stays at 23.
TEST(RankTiers, EachBoundaryStartsTheNextPicture) {
    struct Case {
        int rank, picture;
    } cases[] = {{-5, 0},    {0, 0},     {10, 0},    {11, 1},    {25, 1},      {26, 2},
                 {50, 2},    {51, 3},    {100, 4},   {101, 5},   {175, 6},     {176, 7},
                 {425, 11},  {426, 12},  {525, 12},  {526, 13},  {1025, 17},   {1026, 18},
                 {1225, 18}, {1226, 19}, {2025, 22}, {2026, 23}, {1000000, 23}};
    for (const Case& c : cases) EXPECT_EQ(core::rankPictureIndex(c.rank), c.picture) << "rank " << c.rank;
}

TEST_F(Ranks, TheDisplaySeedsRankZeroAndShowsTheStoredRanksPicture) {
    auto& first = e.createObject("ranks").addComponent<RanksManager>();
    first._rankUI = &e.createObject("rankImage").addComponent<ui::Image>();
    frames(1);
    EXPECT_TRUE(prefs::store().hasKey(core::keys::kRank));
    EXPECT_EQ(first._rankUI->sprite, "rank_00");

    prefs::store().setInt(core::keys::kRank, 2025);
    // 2025 is the last rank of picture 22, and the sprite name is that index in two digits.
    first.start();  // start doubles as the refresh
    EXPECT_EQ(first._rankUI->sprite, "rank_22");
}

TEST_F(Ranks, ProviderTextsStandAsWritten) {
    auto& p = e.createObject("platform").addComponent<platformManager>();
    p.using_text = &e.createObject("t1").addComponent<ui::Text>();
    p.error2_text = &e.createObject("t4").addComponent<ui::Text>();
    frames(1);
    EXPECT_EQ(p.using_text->text, "Use Google Play Game Services");
    EXPECT_EQ(p.error2_text->text, "You need to enable \"Use Google Play Game Services\" in Settings.");
}

TEST_F(Ranks, TheUpdateNoticeShowsOnceForANewerVersionOnly) {
    // The current version is 12 in each case. "13a" must not pass as 13, and an empty entry counts
    // as no newer version.
    struct Case {
        const char* configured;
        bool shown;
    } cases[] = {{"13", true}, {"12", false}, {"11", false}, {"13a", false}, {"", false}};
    for (const Case& c : cases) {
        engine::GameObject& holder = e.createObject("updates");
        auto& reader = holder.addComponent<remote::ExcelParser>();
        reader.configkeys = {{"Versions", {c.configured}}};
        auto& checker = holder.addComponent<UpdatesCheker>();
        checker.curVersion = 12;
        engine::GameObject& notice = e.createObject("notice");
        notice.setActive(false);
        checker.message = &notice;
        frames(1);
        reader.readstate = true;
        frames(1);
        EXPECT_EQ(notice.activeSelf(), c.shown) << c.configured;
        // The flag is set even when no notice appears: it records that the look was done, not its
        // outcome.
        EXPECT_TRUE(checker.check);
        // Hidden by hand, so a second look by the checker would bring it back in the "13" case.
        notice.setActive(false);
        frames(1);
        EXPECT_FALSE(notice.activeSelf()) << "checked once per visit";
        e.destroy(holder);
        e.destroy(notice);
        frames(1);
    }
}

}  // namespace
