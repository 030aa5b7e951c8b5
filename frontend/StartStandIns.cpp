/*
 * Two small components carry the game from its first scene to the menu. One requests the sign-in
 * scene from its frame update; the other seeds a preference and a global flag in start, then
 * leaves a coroutine to request the menu.
 */
#include "frontend/StartStandIns.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"

#include <random>

void launchStandIn::update() {
    // The flag goes up before the load is requested, so later updates of this component cannot
    // request the scene again.
    if (loaded_) return;
    loaded_ = true;
    engine().scenes().load(core::kAuthScene);
}

void authStandIn::awake() { engine().time().setTargetFrameRate(60); }

void authStandIn::start() {
    if (!phrases.empty()) {
        static std::mt19937 random{std::random_device{}()};
        // Both ends are inclusive: 3 phrases give 0, 1 or 2. The empty check above keeps size() -
        // 1 from wrapping round.
        std::uniform_int_distribution<std::size_t> pick(0, phrases.size() - 1);
        if (ui::Text* t = _phrase.get()) t->text = phrases[pick(random)];
    }
    prefs::PreferenceStore& s = prefs::store();
    // Seeded only when the key is absent, so a stored 0 survives.
    if (!s.hasKey(core::keys::kUseGPGS)) {
        s.setInt(core::keys::kUseGPGS, 1);
        s.save();
    }
    Globals::haveInternet = true;
    startRoutine(waitThenMenu());
}

engine::Routine authStandIn::waitThenMenu() {
    co_await engine::WaitSeconds{kWaitSeconds};
    engine().scenes().load(core::kMenuScene);
}
