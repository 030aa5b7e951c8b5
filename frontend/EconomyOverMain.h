// The economy's panels open from the main page and close themselves. While
// one is up (shop, cases, an opening, its result, inventory, the wheel) the
// main page is hidden, so the panel is read over the plain backdrop rather
// than through the dimmed menu; once none is up, the main page is back.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <vector>

class EconomyOverMain : public engine::Component {
public:
    engine::ObjectRef main;
    std::vector<engine::ObjectRef> panels;   // up while active
    std::vector<engine::ObjectRef> holders;  // up while any child is active

    // Hides the main page until every panel is down again.
    void cover();
    bool anyUp() const;
    void update() override;

private:
    bool covering_ = false;
};
