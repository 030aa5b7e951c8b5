#include "run/replay/SplitsHud.h"

#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "platform/engine/Engine.h"
#include "platform/ui/WidgetFactory.h"

namespace run::replay {

namespace {
const ui::Color kAhead{0.30f, 0.90f, 0.40f, 1.0f};
const ui::Color kBehind{0.95f, 0.30f, 0.25f, 1.0f};
const ui::Color kNoBest{0.95f, 0.95f, 0.95f, 1.0f};
const ui::Color kGold{1.0f, 0.80f, 0.20f, 1.0f};
constexpr int kCanvasOrder = 40;  // above the player screen
}  // namespace

SplitsHud& SplitsHud::spawn(engine::Engine& e, std::optional<ReplayResult> best, std::string segmentsPath) {
    engine::GameObject& o = e.createObject("splitsHud");
    e.dontDestroyOnLoad(o);
    auto& hud = o.addComponent<SplitsHud>();
    // start() reads segmentsPath, so the fields have to be filled before it runs.
    hud.best = std::move(best);
    hud.segmentsPath = std::move(segmentsPath);
    return hud;
}

void SplitsHud::start() {
    if (!segmentsPath.empty()) segments_ = loadSegments(segmentsPath);
}

// The canvas belongs to the map scene (a reload rebuilds it).
void SplitsHud::ensureWidgets() {
    if (deltaText_ || !engine().find(core::kLocalPlayerName)) return;
    engine::Engine& e = engine();
    engine::GameObject& canvas = ui::makeCanvas(e, "splitsCanvas", kCanvasOrder);
    using ui::Placement;
    deltaText_ = engine::ObjectRef(
        &ui::makeText(e, "splitDelta", canvas, Placement::at({0.5f, 0.0f}, {0.0f, 380.0f}, {1000.0f, 90.0f}), "", 64.0f));
    segmentText_ = engine::ObjectRef(&ui::makeText(
        e, "splitBestSegment", canvas, Placement::at({0.5f, 0.0f}, {0.0f, 460.0f}, {1000.0f, 70.0f}), "Best segment!", 48.0f));
    if (auto* t = segmentText_->getComponent<ui::Text>()) t->color = kGold;
    deltaText_->setActive(false);
    segmentText_->setActive(false);
}

void SplitsHud::show(const SplitMark& mark) {
    std::string line = checkpointLabel(mark.checkpoint);
    ui::Color colour = kNoBest;
    if (mark.delta) {
        line += "   " + deltaText(*mark.delta);
        colour = *mark.delta < 0.0f ? kAhead : *mark.delta > 0.0f ? kBehind : kNoBest;
    }
    deltaShown_ = line;
    bestShown_ = mark.bestSegment;
    // The finish screen's card fills the middle: the finish split goes in
    // one row under it, the checkpoints' in the middle of the view.
    const bool finish = mark.checkpoint == kFinishCheckpoint;
    auto placeAt = [](const engine::ObjectRef& o, ui::vec2 anchor, ui::vec2 offset, ui::vec2 size) {
        if (auto* rt = o ? o->getComponent<ui::RectTransform>() : nullptr)
            rt->place(anchor, offset, size, {0.5f, 0.5f});
    };
    if (finish) {
        placeAt(deltaText_, {0.5f, 1.0f}, {-250.0f, -65.0f}, {760.0f, 80.0f});
        placeAt(segmentText_, {0.5f, 1.0f}, {420.0f, -65.0f}, {520.0f, 70.0f});
    } else {
        placeAt(deltaText_, {0.5f, 0.0f}, {0.0f, 425.0f}, {1000.0f, 90.0f});
        placeAt(segmentText_, {0.5f, 0.0f}, {0.0f, 495.0f}, {1000.0f, 70.0f});
    }
    if (deltaText_)
        if (auto* t = deltaText_->getComponent<ui::Text>()) {
            t->text = line;
            t->color = colour;
            deltaText_->setActive(true);
        }
    if (segmentText_) segmentText_->setActive(mark.bestSegment);
    hideAt_ = engine().time().unscaledTime() + kSplitShowSeconds;
}

void SplitsHud::update() {
    ensureWidgets();
    // The clock this frame started with: a finish reads it in the movement step.
    const float clockBefore = clockThisFrame_;
    clockThisFrame_ = Globals::Time;
    const float clock = Globals::Time;
    // Either sign means a restart: the clock ran backwards, or the checkpoint fell back to 0 after
    // one was reached.
    if (clock < lastClock_ || (Globals::lastRespawn == 0 && lastCheckpoint_ > 0)) {
        run_.clear();
        lastCheckpoint_ = 0;
    }
    lastClock_ = clock;

    std::optional<Split> reached;
    // Only a higher number makes a split, so touching an earlier checkpoint again adds nothing.
    // Going from 1 straight to 3 gives the segment "1-3".
    if (Globals::lastRespawn > lastCheckpoint_) {
        lastCheckpoint_ = Globals::lastRespawn;
        reached = Split{Globals::lastRespawn, Globals::lastTime};
    }
    if (Globals::Finish && !wasFinished_) reached = Split{kFinishCheckpoint, clockBefore};
    wasFinished_ = Globals::Finish;
    if (reached) {
        run_.push_back(*reached);
        // The mark is taken before recording; afterwards the segment would equal its own record
        // and no longer count as best.
        const SplitMark mark = markSplit(run_, best ? &*best : nullptr, segments_);
        show(mark);
        if (mark.bestSegment) {
            recordSegment(run_, segments_);
            if (!segmentsPath.empty()) saveSegments(segmentsPath, segments_);
        }
    }
    // 0 means nothing is waiting to be hidden. A mark shown at 10.0 s goes away at 13.0 s.
    if (hideAt_ > 0.0 && engine().time().unscaledTime() >= hideAt_) {
        hideAt_ = 0.0;
        if (deltaText_) deltaText_->setActive(false);
        if (segmentText_) segmentText_->setActive(false);
    }
}

}  // namespace run::replay
