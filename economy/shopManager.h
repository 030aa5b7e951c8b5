// Kept name: see docs/NAMES.md.
// The case shop of the main menu: sixteen buy handlers (four case kinds in
// packs of 1, 5, 10 and 25) and the menu's BP text, which every economy
// screen refreshes through Start / syncMoneyCount after it changes the
// balance. Balances live in Globals, which saves each change at once.
#pragma once

#include "economy/EconomyRules.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

namespace economy {

class shopManager : public engine::Component {
public:
    engine::Ref<ui::Text> bpoints_text;
    engine::ObjectRef success_panel;
    engine::ObjectRef notenough_panel;

    void awake() override { Start(); }  // the text is right from the moment the shop exists
    void start() override { Start(); }

    // The refresh: the BP text from Globals.points.
    void Start();
    void syncMoneyCount() { Start(); }

    void buyKnifeCases_1();
    void buyKnifeCases_5();
    void buyKnifeCases_10();
    void buyKnifeCases_25();
    void buyEliteCases_1();
    void buyEliteCases_5();
    void buyEliteCases_10();
    void buyEliteCases_25();
    void buyGloveCases_1();
    void buyGloveCases_5();
    void buyGloveCases_10();
    void buyGloveCases_25();
    void buyFirearmsCases_1();
    void buyFirearmsCases_5();
    void buyFirearmsCases_10();
    void buyFirearmsCases_25();

    // The common rule behind every handler.
    void buy(const ShopOffer& offer);
    // The handler bound to `offer.handler`, for building buttons from the table.
    void buyByName(std::string_view handler);
};

// The four Globals counters by case kind number.
int casesCount(int caseKind);
void receiveCases(int caseKind, int quantity);
void spendCases(int caseKind, int quantity);

}  // namespace economy
