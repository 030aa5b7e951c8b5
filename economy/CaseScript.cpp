#include "economy/CaseScript.h"

#include "core/Globals.h"
#include "economy/CaseManager.h"
#include "economy/PointQuery.h"
#include "economy/RandomSource.h"
#include "economy/invManager.h"
#include "economy/shopManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/ui/Rect.h"

namespace economy {

void CaseScript::start() {
    if (const core::CaseKindInfo* kind = core::findCaseKind(currentCase); kind && title)
        title->text = std::string(kind->labelWord) + " case";
    buildStrip();
}

void CaseScript::buildStrip() {
    if (built_) return;
    built_ = true;
    engine::GameObject* strip = sp.get();
    if (!strip || currentCase < 0 || currentCase >= core::kCaseKindCount) return;
    engine::Engine& e = engine();
    RandomSource& rng = random();
    const WSprites& lists = ws[static_cast<std::size_t>(currentCase)];
    float x = 0.0f;
    for (int i = 0; i < kStripCells; ++i) {
        const Rarity rarity = rarityOf(rng.range(0, kRarityDrawMax));
        const auto c = static_cast<std::size_t>(rarity);
        const auto& pictures = lists.list(rarity);
        if (!pictures.empty())
            prefabsImages[c] = pictures[static_cast<std::size_t>(rng.range(0, static_cast<int>(pictures.size()) - 1))];
        const CellTemplate& t = prefabs[c];
        // A copy of the class's template as the strip's last child.
        engine::GameObject& cell = e.createObject(t.name, strip);
        auto& rt = cell.addComponent<ui::RectTransform>();
        rt.place({0.0f, 0.5f}, {x, 0.0f}, t.size, {0.0f, 0.5f});
        // The rarity colour behind the item's picture.
        cell.addComponent<ui::Panel>().color = t.frame;
        cell.addComponent<ui::Image>().sprite = prefabsImages[c];
        cell.addComponent<CellCollider>().rarity = rarity;
        x += t.size.x + cellSpacing;
    }
}

void CaseScript::caseBttn() {
    if (openCase || wasPlayedDrop) return;
    openCase = true;
    if (ui::Button* b = back_btn.get()) b->interactable = false;
    if (engine::GameObject* r = reel.get()) r->setActive(true);
    velocity = random().rangeFloat(velocityMin, velocityMax);
    // The same reel cannot be spun twice.
    if (ui::Button* b = openCase_btn.get()) b->interactable = false;
}

void CaseScript::update() {
    if (!openCase) return;
    const float dt = engine().time().deltaTime();
    // velocity, drawn once per spin, sets how the speed runs down; dt keeps that tied to time and
    // not to the frame count.
    scrollSpeed = approachZero(scrollSpeed, velocity, dt);
    engine::GameObject* strip = sp.get();
    engine::GameObject* line = center_line.get();
    engine::GameObject* cell = strip && line ? cellUnder(*strip, markerPoint(*line)) : nullptr;
    // A tick for every cell that reaches the centre line.
    if (cell && cell != tickedCell_.get()) {
        // Remembering the cell keeps it from ticking again on each frame it stays under the line.
        tickedCell_ = engine::ObjectRef(cell);
        services::audio().play(services::clips::kCaseTick, gameObject().name());
    }
    if (cell && scrollSpeed == 0.0f && !wasPlayedDrop) {
        payDrop(*cell);
    } else if (!cell && scrollSpeed == 0.0f) {
        // A stop on a gap right after a push-back halves the next push: a
        // push that is a whole number of cells long would otherwise find a
        // gap every time and run the strip off its end, never paying.
        scrollSpeed = pushBackSpeed(velocity, screenWidthPixels, dt);
        // The first gap stop pushes at full strength, the second at 0.5 and the third at 0.25; the
        // cap of 16 keeps the factor from shrinking further.
        for (int i = 0; i < gapStopsInARow_ && i < 16; ++i) scrollSpeed *= kRepeatedGapDamping;
        ++gapStopsInARow_;
        ++pushBacks;
    }
}

void CaseScript::payDrop(engine::GameObject& cell) {
    const ui::Image* image = cell.getComponent<ui::Image>();
    ReelResult result;
    result.name = image ? image->sprite : std::string();
    if (const CellCollider* c = cell.getComponent<CellCollider>()) result.rarity = c->rarity;

    if (engine::GameObject* pan = dropPan.get()) pan->setActive(true);
    if (ui::Image* shown = finalDrop.get()) shown->sprite = result.name;
    if (ui::Text* name = finalDropName.get()) name->text = itemTitle(result.name);

    result.drop = core::dropFor(currentCase, result.name);
    if (result.drop.bp > 0) {
        Globals::receivePoints(result.drop.bp);
    } else if (result.drop.itemId > 0) {
        if (invManager* inv = inv_manager.get()) {
            if (result.drop.inventory == core::Inventory::Gloves)
                inv->AddItemGloves(result.drop.itemId, true);
            else
                inv->AddItem(result.drop.itemId, true);
        }
    }

    wasPlayedDrop = true;
    if (ui::Button* b = openCase_btn.get()) b->interactable = true;
    openCase = false;
    if (shopManager* shop = shop_manager.get()) shop->Start();
    if (engine::GameObject* root = panelRoot.get()) engine().destroy(*root);
    if (onDropped) onDropped(result);
}

bool CaseScript::leave() {
    if (openCase) return false;  // a running reel pays in a few seconds
    if (!wasPlayedDrop) {
        // Left before the spin: the case was never opened, so it goes back.
        wasPlayedDrop = true;
        receiveCases(currentCase, 1);
        if (CaseManager* cases = case_manager.get()) cases->refresh();
    }
    if (engine::GameObject* root = panelRoot.get()) engine().destroy(*root);
    return true;
}

void ReelScroller::lateUpdate() {
    CaseScript* s = script.get();
    auto* rt = gameObject().getComponent<ui::RectTransform>();
    // The strip stands still until the spin: a strip that ran from the
    // moment the panel opened would be past its last cell after a wait.
    if (!s || !rt || !s->openCase || s->scrollSpeed == 0.0f) return;
    rt->anchoredPosition.x += s->scrollSpeed * kUnitsPerSpeed * engine().time().deltaTime();
}

}  // namespace economy
