// The economy's menu scene data on the UI model: the BP text, the case
// shop, the inventory, the case panel with its opening strip and result
// panel, and the prize wheel, each wired to its component. The menu scene
// builder places them:
//
//     economy::EconomyPanels panels = economy::buildEconomyPanels(engine, menuCanvas);
//     openShopButton.onClick.addListener([&] { panels.shopPanel->setActive(true); });
//     wheelButton.onClick.addListener([w = panels.wheel] { w->openWheel(); });
//
// Every panel starts hidden except the BP text; each has a "CloseButton"
// that hides it again (the opening panel closes itself after the drop, the
// wheel panel through its back button). The reel and wheel panels are
// built per use from buildCaseOpeningPanel / buildWheelPanel, which
// CaseManager and roulleteManager call as their templates. All handlers
// are plain calls, so tests drive the screens headless.
#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace economy {

class shopManager;
class invManager;
class CaseManager;
class CaseScript;
class RouletteScript;
class roulleteManager;
class TimerController;

struct EconomyPanels {
    engine::GameObject* root = nullptr;            // "Economy": fills the parent
    engine::GameObject* bpText = nullptr;          // "BPText": the balance, top right
    engine::GameObject* shopPanel = nullptr;       // "ShopPanel"
    engine::GameObject* inventoryPanel = nullptr;  // "InventoryPanel"
    engine::GameObject* casePanel = nullptr;       // "CasePanel"
    engine::GameObject* openings = nullptr;        // "CaseOpenings": opening panels appear here
    engine::GameObject* dropPanel = nullptr;       // "DropPanel": the result of an opening
    engine::GameObject* wheelParent = nullptr;     // "WheelParent": the wheel panel appears here
    shopManager* shop = nullptr;                   // on root
    invManager* inventory = nullptr;               // on inventoryPanel
    CaseManager* cases = nullptr;                  // on casePanel
    roulleteManager* wheel = nullptr;              // on root
    TimerController* timer = nullptr;              // carried over; one per process
};

// Builds everything under `parent` (a canvas or a full-screen rect).
EconomyPanels buildEconomyPanels(engine::Engine& e, engine::GameObject& parent);

// The back key over the economy: closes the topmost of its popups (the
// result of an opening, an opening not yet spun, which gives its case back,
// a wheel at rest, a shop or sell message) and returns true; false when
// none is open. A running reel or wheel stays and the key does nothing
// (true), so a spent case is always paid or given back.
bool backOutOfPopup(const EconomyPanels& panels);

// One opening panel (reel, centre line, spin button) under `parent`; the
// case panel sets the case kind and the links before the reel starts.
CaseScript* buildCaseOpeningPanel(engine::Engine& e, engine::GameObject& parent);
// One wheel panel (disc with ten segments, pointer, spin and back buttons).
RouletteScript* buildWheelPanel(engine::Engine& e, engine::GameObject& parent);

}  // namespace economy
