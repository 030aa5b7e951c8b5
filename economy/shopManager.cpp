/*
 * Sells cases for points. A button handler passes its own name to buyByName, which looks up the
 * offer and hands it to buy; buy checks the balance, changes points and cases through Globals,
 * opens one of two result panels and redraws the balance text. The three free functions turn a
 * case kind number from 0 to 3 into the matching Globals counter.
 */
#include "economy/shopManager.h"

#include "analytics/AnalyticsQueue.h"
#include "core/Globals.h"
#include "platform/engine/GameObject.h"

namespace economy {

// The numbers must stay in step with the values of ShopOffer's kind, because buy casts that kind
// straight to this int. An unknown kind counts as 0 here and is ignored by receiveCases and
// spendCases.
int casesCount(int caseKind) {
    switch (caseKind) {
        case 0: return Globals::CasesI_count;
        case 1: return Globals::CasesII_count;
        case 2: return Globals::CasesIII_count;
        case 3: return Globals::CasesIV_count;
        default: return 0;
    }
}

void receiveCases(int caseKind, int quantity) {
    switch (caseKind) {
        case 0: Globals::receiveCasesI(quantity); break;
        case 1: Globals::receiveCasesII(quantity); break;
        case 2: Globals::receiveCasesIII(quantity); break;
        case 3: Globals::receiveCasesIV(quantity); break;
        default: break;
    }
}

void spendCases(int caseKind, int quantity) {
    switch (caseKind) {
        case 0: Globals::spendCasesI(quantity); break;
        case 1: Globals::spendCasesII(quantity); break;
        case 2: Globals::spendCasesIII(quantity); break;
        case 3: Globals::spendCasesIV(quantity); break;
        default: break;
    }
}

void shopManager::Start() {
    if (ui::Text* t = bpoints_text.get()) t->text = bpText(Globals::points);
}

void shopManager::buy(const ShopOffer& offer) {
    using analytics::AnalyticsQueue;
    // Logged before the balance test, so each attempt yields two events: this one, then either
    // ErrorBuyCase or BuyCase.
    AnalyticsQueue::Event("Shop", "TryBuyCase", offer.label);
    if (!canAfford(Globals::points, offer.price)) {
        AnalyticsQueue::Event("Shop", "ErrorBuyCase", offer.label);
        if (engine::GameObject* p = notenough_panel.get()) p->setActive(true);
    } else {
        AnalyticsQueue::Event("Shop", "BuyCase", offer.label);
        Globals::spendPoints(offer.price);
        receiveCases(static_cast<int>(offer.kind), offer.quantity);
        if (engine::GameObject* p = success_panel.get()) p->setActive(true);
    }
    // Runs after both outcomes; it rereads Globals::points, so the text shows the balance after
    // the spend.
    Start();
}

// A name that matches no offer does nothing: no event, no panel, no refresh.
void shopManager::buyByName(std::string_view handler) {
    if (const ShopOffer* offer = findShopOffer(handler)) buy(*offer);
}

// The string in each handler is the lookup key, so renaming a handler in the offer table means
// changing it here too.
void shopManager::buyKnifeCases_1() { buyByName("buyKnifeCases_1"); }
void shopManager::buyKnifeCases_5() { buyByName("buyKnifeCases_5"); }
void shopManager::buyKnifeCases_10() { buyByName("buyKnifeCases_10"); }
void shopManager::buyKnifeCases_25() { buyByName("buyKnifeCases_25"); }
void shopManager::buyEliteCases_1() { buyByName("buyEliteCases_1"); }
void shopManager::buyEliteCases_5() { buyByName("buyEliteCases_5"); }
void shopManager::buyEliteCases_10() { buyByName("buyEliteCases_10"); }
void shopManager::buyEliteCases_25() { buyByName("buyEliteCases_25"); }
void shopManager::buyGloveCases_1() { buyByName("buyGloveCases_1"); }
void shopManager::buyGloveCases_5() { buyByName("buyGloveCases_5"); }
void shopManager::buyGloveCases_10() { buyByName("buyGloveCases_10"); }
void shopManager::buyGloveCases_25() { buyByName("buyGloveCases_25"); }
void shopManager::buyFirearmsCases_1() { buyByName("buyFirearmsCases_1"); }
void shopManager::buyFirearmsCases_5() { buyByName("buyFirearmsCases_5"); }
void shopManager::buyFirearmsCases_10() { buyByName("buyFirearmsCases_10"); }
void shopManager::buyFirearmsCases_25() { buyByName("buyFirearmsCases_25"); }

}  // namespace economy
