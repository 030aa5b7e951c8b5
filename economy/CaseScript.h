// Kept name: see docs/NAMES.md.
// Opening one case: the reel of an opening panel. When the reel object
// starts it builds a strip of 200 cells, each drawn by rarity (EconomyRules)
// and given a random picture of that class for the case kind. caseBttn
// spins it; every frame the speed runs towards 0, and once it is exactly 0
// the cell under the centre line decides the drop: a skin goes into the
// inventory, a BP prize is paid, a name the case kind does not list pays
// nothing. Then the result panel shows and the opening panel is removed.
// A stop on the gap between two cells pushes the strip on a little (half as
// far again for each further gap in a row, so it always finds a cell).
//
// ReelScroller (scene data) moves the strip at scrollSpeed while the reel
// runs; until the spin it stands still. Leaving before the spin gives the
// case back (leave).
#pragma once

#include "economy/EconomySceneData.h"
#include "economy/EconomyRules.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Rect.h"

#include <array>
#include <functional>
#include <string>

namespace economy {

class CaseManager;
class invManager;
class shopManager;

// A cell template of one rarity class: frame colour and size (reference units).
struct CellTemplate {
    std::string name;
    ui::Color frame;
    ui::vec2 size{200.0f, 200.0f};
};

// What a stopped reel gave, for tools and tests.
struct ReelResult {
    Rarity rarity = Rarity::Points;
    std::string name;  // the picture's name
    core::Drop drop;   // what was paid or added (empty: nothing)
};

class CaseScript : public engine::Component {
public:
    int currentCase = 0;
    bool openCase = false;
    std::array<CellTemplate, kRarityCount> prefabs;
    std::array<std::string, kRarityCount> prefabsImages;  // the picture each template carries
    std::array<WSprites, core::kCaseKindCount> ws;
    engine::ObjectRef sp;           // the strip
    engine::ObjectRef center_line;  // the fixed centre line
    float scrollSpeed = kStartScrollSpeed;
    float velocity = 3.0f;
    float velocityMin = 3.0f;
    float velocityMax = 3.0f;
    bool wasPlayedDrop = false;
    engine::Ref<ui::Button> openCase_btn;
    engine::Ref<invManager> inv_manager;
    engine::Ref<ui::Image> finalDrop;
    engine::Ref<ui::Text> finalDropName;  // the result's caption: what was won
    engine::ObjectRef dropPan;
    engine::Ref<shopManager> shop_manager;

    // Scene data of the layout around the reel.
    engine::ObjectRef reel;       // made active by the spin
    engine::ObjectRef panelRoot;  // the opening panel, removed after the drop
    engine::Ref<ui::Button> back_btn;       // leaves before the spin
    engine::Ref<ui::Text> title;            // names the case kind
    engine::Ref<CaseManager> case_manager;  // its counts are refreshed when a case goes back
    float cellSpacing = 6.0f;     // gap between cells, reference units
    float screenWidthPixels = ui::kReferenceSize.x;
    // Tools watch the result here (called after the drop is paid).
    std::function<void(const ReelResult&)> onDropped;
    int pushBacks = 0;  // stops on a gap so far

    void start() override;
    void update() override;

    void caseBttn();
    // Back out of the panel (its back button, the back key): before the spin
    // the case is given back and the panel removed; while the reel runs it
    // stays (false), so a spent case is always either paid or returned.
    bool leave();

    // Building the strip, once (start does it).
    void buildStrip();
    bool stripBuilt() const { return built_; }

    static constexpr float kRepeatedGapDamping = 0.5f;

private:
    void payDrop(engine::GameObject& cell);
    bool built_ = false;
    int gapStopsInARow_ = 0;
    engine::ObjectRef tickedCell_;  // the last cell that ticked
};

// Moves the strip along its length at the reel's scrollSpeed (negative
// values move the cells left past the centre line), and stands still at 0.
class ReelScroller : public engine::Component {
public:
    static constexpr float kUnitsPerSpeed = 184.0f;  // reference units per second per unit of scrollSpeed
    engine::Ref<CaseScript> script;
    void lateUpdate() override;
};

}  // namespace economy
