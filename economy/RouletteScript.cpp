#include "economy/RouletteScript.h"

#include "core/Globals.h"
#include "core/PrefKeys.h"
#include "economy/EconomyRules.h"
#include "economy/PointQuery.h"
#include "economy/RandomSource.h"
#include "economy/shopManager.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Services.h"
#include "remote/ExcelParser.h"

#include <optional>

namespace economy {

namespace {

std::optional<std::string> storedPlayTime() {
    prefs::PreferenceStore& s = prefs::store();
    // An absent key is reported as nullopt, so it stays distinct from a stored text.
    if (!s.hasKey(core::keys::kPlayTime)) return std::nullopt;
    return s.getString(core::keys::kPlayTime);
}

// "PlayTime" = the server time shifted by `offsetSeconds`; false without one.
bool storePlayTime(const std::string& serverTime, long long offsetSeconds) {
    const std::optional<std::time_t> now = parseHttpDate(serverTime);
    // A time that does not parse leaves the stored "PlayTime" as it was.
    if (!now) return false;
    prefs::PreferenceStore& s = prefs::store();
    s.setString(core::keys::kPlayTime, localDateTimeText(*now + static_cast<std::time_t>(offsetSeconds)));
    s.save();
    return true;
}

}  // namespace

void RouletteScript::start() {
    if (!EP) EP = engine().findObjectOfType<remote::ExcelParser>();
}

std::string RouletteScript::servTime() const {
    // An injected source wins over the reader in the scene; with neither, the result is the
    // "error" text that callers compare against.
    if (serverTime) return serverTime();
    if (const remote::ExcelParser* p = EP.get()) return p->GetServTime();
    return kNoServerTime;
}

void RouletteScript::timeCheck() {
    const WheelButton state = wheelAvailability(servTime(), storedPlayTime());
    if (ui::Button* b = spin_btn.get()) b->interactable = state.interactive;
    if (ui::Text* t = spin_waitTime.get()) t->text = state.caption;
}

void RouletteScript::update() {
    timeCheck();
    if (!isRotate) return;
    if (rotationSpeed > 0.0f) {
        // The loss averages 10.5 a frame, so a spin from 3333 lasts about 317 frames. The last
        // step may pass zero: 5 - 19 leaves -14, and the disc turns back slightly for that one
        // frame.
        rotationSpeed -= static_cast<float>(random().range(kSlowDownMin, kSlowDownMax));
        if (WheelDisc* disc = wheel_tr.get()) {
            disc->turn(rotationSpeed * engine().time().deltaTime());
            // A tick for every segment that passes the pointer.
            engine::GameObject* arrow = center_arrow.get();
            engine::GameObject* passing = arrow ? segmentUnder(*disc, markerPoint(*arrow)) : nullptr;
            // The pointer is sampled once a frame, so there is at most one tick per frame. A gap
            // leaves tickedSegment_ alone, and coming back to the same segment does not tick
            // again.
            if (passing && passing != tickedSegment_.get()) {
                tickedSegment_ = engine::ObjectRef(passing);
                services::audio().play(services::clips::kWheelTick, gameObject().name());
            }
        }
        return;
    }
    WheelDisc* disc = wheel_tr.get();
    engine::GameObject* arrow = center_arrow.get();
    engine::GameObject* segment = disc && arrow ? segmentUnder(*disc, markerPoint(*arrow)) : nullptr;
    if (segment) {
        // Cleared before paying, so later frames return early and the prize is paid once.
        isRotate = false;
        payPrize(segment->name());
        // payPrize may have moved "PlayTime", so the button is worked out again in the same frame.
        timeCheck();
        if (shopManager* shop = shop_manager.get()) shop->Start();
        if (ui::Button* b = back_btn.get()) b->interactable = true;
    } else {
        // The speed here is above -19, so 40 more makes it positive (-14 becomes 26) and the next
        // frame turns the disc again.
        rotationSpeed += kGapBoost;
    }
}

void RouletteScript::startSpin() {
    rotationSpeed = kSpinStartSpeed;
    isRotate = true;
    const std::string now = servTime();
    // Stored at the start of the spin, not at its end, so leaving midway does not give the spin
    // back.
    if (now != kNoServerTime) storePlayTime(now, 0);
    // The panel stays until the wheel has stopped; a running spin cannot
    // be started again.
    if (ui::Button* b = back_btn.get()) b->interactable = false;
    if (ui::Button* b = spin_btn.get()) b->interactable = false;
}

void RouletteScript::payPrize(const std::string& segment) {
    lastPrize = segment;
    const WheelPrize prize = wheelPrize(segment);
    if (ui::Text* t = prize_text.get()) t->text = "You won " + wheelPrizeTitle(prize);
    if (ui::Image* i = prize_image.get()) {
        i->sprite = wheelPrizePicture(prize);
        i->gameObject().setActive(!prize.empty());
    }
    if (prize.bp > 0) Globals::receivePoints(prize.bp);
    if (prize.knifeCases > 0) Globals::receiveCasesI(prize.knifeCases);
    if (prize.glovesCases > 0) Globals::receiveCasesIII(prize.glovesCases);
    if (prize.freeSpin) {
        const std::string now = servTime();
        const bool known = now != kNoServerTime && storePlayTime(now, -kWheelPeriodSeconds);
        if (ui::Button* b = spin_btn.get()) b->interactable = known;
        if (ui::Text* t = spin_waitTime.get()) t->text = known ? kCaptionSpin : kCaptionNoConnection;
    }
}

void RouletteScript::closeSpin() { engine().destroy(gameObject()); }

void roulleteManager::openWheel() {
    engine::GameObject* parent = parent_panel.get();
    // Without a parent or a template nothing is built and lastOpened keeps its value; a template
    // that returns null does reset it.
    if (!parent || !wheelOpen_panel) return;
    RouletteScript* wheel = wheelOpen_panel(*parent);
    if (wheel) wheel->shop_manager = shop_manager;
    lastOpened = wheel;
}

}  // namespace economy
