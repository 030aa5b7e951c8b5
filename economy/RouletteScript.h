// Kept name: see docs/NAMES.md.
// The prize wheel panel. It can be spun once every 8 hours of server time
// (never against the device clock): every frame the spin button shows
// "Spin", "No connection" while no server time is known, or the hh:mm:ss
// left. A spin starts at 3333 degrees per second and loses a random 2..19
// every frame; when it has run down, the segment under the pointer pays
// its prize (BP, knife cases, gloves cases or a free spin). A pointer on
// the gap between two segments gives the wheel 40 more and it turns on.
// "PlayTime" holds the server time of the last spin (EconomyRules.h form).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

#include <functional>
#include <string>

namespace remote {
class ExcelParser;
}

namespace economy {

class shopManager;
class WheelDisc;

class RouletteScript : public engine::Component {
public:
    engine::Ref<ui::Button> spin_btn;
    engine::Ref<ui::Button> back_btn;
    engine::Ref<ui::Text> spin_waitTime;  // the spin button's caption
    engine::Ref<WheelDisc> wheel_tr;
    engine::ObjectRef center_arrow;
    engine::Ref<ui::Text> prize_text;    // says what the stop paid
    engine::Ref<ui::Image> prize_image;  // shows it
    float rotationSpeed = 0.0f;  // degrees per second
    bool isRotate = false;
    engine::Ref<shopManager> shop_manager;
    engine::Ref<remote::ExcelParser> EP;  // the first one in the scene, found at start
    // Where the server time comes from; empty: EP's GetServTime ("error"
    // without a reader). Tests set it.
    std::function<std::string()> serverTime;

    void start() override;
    void update() override;

    void startSpin();
    void closeSpin();
    void timeCheck();

    // The segment name of the last prize paid (tools and tests).
    std::string lastPrize;

private:
    std::string servTime() const;
    void payPrize(const std::string& segment);
    engine::ObjectRef tickedSegment_;  // the last segment that ticked
};

// Opens the wheel panel: builds it from the template under parent_panel and
// hands it the shop.
class roulleteManager : public engine::Component {
public:
    using PanelTemplate = std::function<RouletteScript*(engine::GameObject& parent)>;
    engine::Ref<shopManager> shop_manager;
    engine::ObjectRef parent_panel;
    PanelTemplate wheelOpen_panel;

    void openWheel();
    engine::Ref<RouletteScript> lastOpened;
};

}  // namespace economy
