/*
 * Runs the component that copies the player's own scores from the leaderboards into local records,
 * one board after another. The fixture pairs a hundred boards with a hundred record keys by index,
 * and its provider logs each load, so a test can check which boards were asked and in what order.
 * lastchanged holds the board to go on from, and the percentage text shows the same progress and
 * also tells a chain whether it has fallen behind. A test prepares the provider, calls Sync() and
 * then runs frames.
 */
#include "frontend/Sunchronization.h"
#include "tests/frontend/FrontendFixture.h"

namespace {

class Sync : public fronttest::FrontendTest {
protected:
    Sync() {
        holder = &e.createObject("Synchronization");
        sync = &holder->addComponent<Sunchronization>();
        sync->SyncValueText = &e.createObject("SyncValue").addComponent<ui::Text>();
        sync->SyncValueText->text = "0%";
        // Index 0 is the error notice and index 1 the progress display. The error starts hidden
        // because a refused Sync() is expected to swap the two.
        sync->ErrorObj = {&e.createObject("notSignedIn"), &e.createObject("progress")};
        sync->ErrorObj[0]->setActive(false);
        for (int i = 0; i < 100; ++i) {
            sync->mapids.push_back("board" + std::to_string(i));
            sync->mapnames.push_back("record" + std::to_string(i));
        }
        sync->UpdateStatRecords = [this] { ++refreshes; };
        provider->signedIn = true;
        frames(1);
    }
    engine::GameObject* holder = nullptr;
    Sunchronization* sync = nullptr;
    int refreshes = 0;
};

TEST_F(Sync, APassPullsEveryOwnScoreInSecondsAndEndsAtZeroPercent) {
    // Boards hold milliseconds and records hold seconds, so 980 has to arrive as 0.98 and 45120 as
    // 45.12.
    provider->ownScores["board0"] = 980;
    provider->ownScores["board99"] = 45120;
    // A board that answers as invalid must neither touch its record nor stop the pass: record1
    // keeps 12.5 and board2 is still asked.
    provider->invalidBoards["board1"] = true;
    prefs::store().setFloat("record0", 40.0f);  // better or worse, the board wins
    prefs::store().setFloat("record1", 12.5f);
    prefs::store().setFloat("record2", 33.0f);  // no score on the board: kept

    sync->Sync();
    frames(1);
    EXPECT_EQ(sync->SyncValueText->text, "1%");
    EXPECT_EQ(sync->lastchanged, 1);
    frames(120);

    EXPECT_FLOAT_EQ(prefs::store().getFloat("record0"), 0.98f);
    EXPECT_FLOAT_EQ(prefs::store().getFloat("record1"), 12.5f);
    EXPECT_FLOAT_EQ(prefs::store().getFloat("record2"), 33.0f);
    EXPECT_FLOAT_EQ(prefs::store().getFloat("record99"), 45.12f);
    EXPECT_EQ(provider->loads.size(), 100u) << "each board once, one after the other";
    EXPECT_EQ(provider->loads.front(), "board0");
    EXPECT_EQ(provider->loads.back(), "board99");
    EXPECT_EQ(sync->SyncValueText->text, "0%");
    EXPECT_EQ(sync->lastchanged, 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(holder->activeSelf());
}

TEST_F(Sync, NotSignedInOrOfflineShowsTheErrorAndKeepsTheResumePoint) {
    for (bool signedIn : {false, true}) {
        provider->signedIn = signedIn;
        Globals::haveInternet = !signedIn ? true : false;  // one reason at a time
        // The round before hid the holder and swapped the two displays, so each round has to put
        // them back before it can prove anything.
        holder->setActive(true);
        sync->ErrorObj[0]->setActive(false);
        sync->ErrorObj[1]->setActive(true);
        sync->lastchanged = 7;
        sync->Sync();
        frames(2);
        EXPECT_TRUE(sync->ErrorObj[0]->activeSelf());
        EXPECT_FALSE(sync->ErrorObj[1]->activeSelf());
        EXPECT_FALSE(holder->activeSelf());
        EXPECT_EQ(sync->lastchanged, 7);
        EXPECT_TRUE(provider->loads.empty());
    }
}

TEST_F(Sync, TwoChainsAdvanceInStepAndOneThatFallsBehindEnds) {
    // Answers now wait for release(), which lets two chains have a request open at the same time.
    provider->deliverLoads = false;
    sync->lastchanged = 3;
    sync->Sync();
    sync->Sync();  // pressed twice: both start at board 3
    EXPECT_EQ(provider->loads, (std::vector<std::string>{"board3", "board3"}));
    provider->release();
    frames(1);
    // Two answers for board 3 move the text to 4%, not 5%, so neither chain takes the other to be
    // ahead.
    EXPECT_EQ(sync->SyncValueText->text, "4%");
    EXPECT_EQ(provider->loads, (std::vector<std::string>{"board3", "board3", "board4", "board4"}));

    // A third chain far ahead: the two behind it end when they answer.
    sync->SyncValueText->text = "50%";
    provider->release();
    frames(1);
    EXPECT_EQ(provider->loads.size(), 4u) << "neither chain went on behind the shown number";
    EXPECT_EQ(sync->SyncValueText->text, "50%");
    // The answers for board 4 still count: both chains end, but the resume point moves on to 5.
    EXPECT_EQ(sync->lastchanged, 5);
}

TEST_F(Sync, StopEndsTheChainAtTheNextBoardAndSyncResumesThere) {
    sync->Sync();
    frames(3);
    sync->AutoDistruct();
    frames(3);
    EXPECT_FALSE(holder->activeSelf());
    const std::size_t asked = provider->loads.size();
    const int resume = sync->lastchanged;
    // The pass began at board 0, so after n boards were asked the next index is n as well.
    EXPECT_EQ(asked, static_cast<std::size_t>(resume));
    frames(5);
    EXPECT_EQ(provider->loads.size(), asked);

    holder->setActive(true);
    sync->Sync();
    EXPECT_EQ(provider->loads.back(), "board" + std::to_string(resume));
}

}  // namespace
