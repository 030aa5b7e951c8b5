// The case shop: the price rule (equal is enough), the counters it credits,
// the panels it shows and the analytics triples it queues, in order.
#include "tests/economy/EconomyFixture.h"

#include "economy/EconomyRules.h"
#include "economy/shopManager.h"

#include <utility>

using analytics::AnalyticsQueue;
using testutil::EconomyTest;

namespace {

// (parameter, value) of every queued record, oldest first; all are "Shop" events.
std::vector<std::pair<std::string, std::string>> queuedShopEvents() {
    std::vector<std::pair<std::string, std::string>> out;
    // Reads the queue without emptying it, so a caller that wants the events of one purchase has
    // to start from a cleared queue.
    for (const auto& r : AnalyticsQueue::Queue) {
        EXPECT_EQ(r->Label, "Shop");
        EXPECT_EQ(r->Type, analytics::Types::Event);
        // One parameter per record means one pair per record, so the positions in the result are
        // those in the queue.
        EXPECT_EQ(r->EventDic.size(), 1u);
        for (const auto& [k, v] : r->EventDic) out.emplace_back(k, v);
    }
    return out;
}

}  // namespace

TEST_F(EconomyTest, BuyingWithMoreExactlyOrLessBpThanThePrice) {
    struct Case {
        const char* handler;
        int balance;
        bool bought;
        int caseKind;
        int quantity;
        int price;
        const char* label;
    };
    // The handler name is also the name of the button that gets clicked.
    const Case cases[] = {
        {"buyKnifeCases_1", 100, true, 0, 1, 100, "Knife:1"},         // exactly the price
        {"buyKnifeCases_1", 99, false, 0, 1, 100, "Knife:1"},         // one short
        {"buyEliteCases_5", 5000, true, 1, 5, 1350, "Elite:5"},       // more
        {"buyGloveCases_10", 1700, true, 2, 10, 1700, "Gloves:10"},   // exactly
        {"buyFirearmsCases_25", 9999, false, 3, 25, 10000, "Firearms:25"},
    };
    panels.shopPanel->setActive(true);
    engine::GameObject& success = *panels.shopPanel->findChild("SuccessPanel");
    engine::GameObject& notEnough = *panels.shopPanel->findChild("NotEnoughPanel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler + std::string(" with ") + std::to_string(c.balance));
        // Comes before setPoints so that the row's balance is what the purchase sees. Counters and
        // queued events must start empty too, as the checks expect exactly this row's quantity and
        // two events.
        testutil::resetEconomyState();
        // Both messages are hidden by hand, or the success shown by the first row would still be
        // up when the second is refused.
        success.setActive(false);
        notEnough.setActive(false);
        setPoints(c.balance);

        click(*panels.shopPanel, c.handler);

        // 5000 points minus 1350 leaves 3650, while a refused purchase at 99 leaves 99.
        const int expectBalance = c.bought ? c.balance - c.price : c.balance;
        EXPECT_EQ(Globals::points, expectBalance);
        EXPECT_EQ(economy::casesCount(c.caseKind), c.bought ? c.quantity : 0);
        EXPECT_EQ(success.activeSelf(), c.bought);
        EXPECT_EQ(notEnough.activeSelf(), !c.bought);
        EXPECT_EQ(textOf(panels.bpText), std::to_string(expectBalance) + " BP");
        // Saved at once.
        EXPECT_EQ(prefs::store().getInt(core::keys::kBpoints), expectBalance);
        // The attempt is queued first whatever the outcome, then the result with the same label:
        // with 99 points, TryBuyCase and then ErrorBuyCase, both for Knife:1.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"TryBuyCase", c.label}, {c.bought ? "BuyCase" : "ErrorBuyCase", c.label}};
        EXPECT_EQ(queuedShopEvents(), expected);
    }
}

TEST_F(EconomyTest, EveryOfferHasItsHandlerButtonAndPacksGetCheaperPerCase) {
    panels.shopPanel->setActive(true);
    // Has to cover the sum of all offers, because one refusal would leave more points than
    // expected.
    setPoints(100000);
    int expected = 100000;
    std::array<int, 4> counts{};
    for (const economy::ShopOffer& offer : economy::shopOffers()) {
        click(*panels.shopPanel, offer.handler);
        expected -= offer.price;
        // Quantities add up per kind, since several packs credit the same counter.
        counts[static_cast<std::size_t>(offer.kind)] += offer.quantity;
    }
    EXPECT_EQ(Globals::points, expected);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(economy::casesCount(k), counts[static_cast<std::size_t>(k)]) << k;
    // Pack prices: 1, 4.5, 8.5 and 20 single prices.
    const auto& o = economy::shopOffers();
    // Relies on the offers being ordered by kind, four packs each with the single case first, so
    // the gloves start at index 8.
    for (std::size_t k = 0; k < 4; ++k) {
        const int single = o[4 * k].price;
        // Doubling both sides keeps the factors 4.5 and 8.5 in whole numbers: for the elite pack
        // of five, 1350 * 2 equals 300 * 9.
        EXPECT_EQ(o[4 * k + 1].price * 2, single * 9);
        EXPECT_EQ(o[4 * k + 2].price * 2, single * 17);
        EXPECT_EQ(o[4 * k + 3].price, single * 20);
    }
}
