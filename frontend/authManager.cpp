/*
 * Prepares the sign-in scene and leaves it for the menu by one of two roads. awake activates the
 * game services before start uses them; start then either skips authentication or requests it, and
 * both roads meet in startWait, whose coroutine loads the menu.
 */
#include "frontend/authManager.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Services.h"

#include <random>

void authManager::awake() {
    engine().time().setTargetFrameRate(kTargetFrameRate);
    services::DisplaySettings& d = services::display();
    d.fullScreen = false;
    d.runInBackground = true;
    services::gameServices().activate();
}

void authManager::start() {
    if (!phrases.empty() && _phrase) {
        static std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<std::size_t> pick(0, phrases.size() - 1);
        _phrase->text = phrases[pick(random)];
    }
    prefs::PreferenceStore& store = prefs::store();
    // Seeding comes before the read below, so a first launch takes the authentication road, while
    // a stored choice is kept.
    if (!store.hasKey(core::keys::kUseGPGS)) {
        store.setInt(core::keys::kUseGPGS, 1);
        store.save();
    }
    Globals::haveInternet = services::display().networkReachable;

    if (store.getInt(core::keys::kUseGPGS) != 1) {
        haveAuth = false;
        startWait();
        return;
    }
    // The answer may come after this component is gone, so the callback holds a Ref it can test,
    // not a bare this.
    engine::Ref<authManager> self(this);
    services::gameServices().authenticate([self](bool success) {
        authManager* me = self.get();
        if (!me) return;  // the scene went away meanwhile
        // A refused sign-in also goes on to the menu; only the nickname depends on success.
        me->haveAuth = success;
        if (success) Globals::nickname = services::gameServices().userName();
        me->startWait();
    });
}

void authManager::startWait() {
    startRoutine(waitThenMenu());
}

engine::Routine authManager::waitThenMenu() {
    co_await engine::WaitSeconds{kMenuDelaySeconds};
    engine().scenes().load(core::kMenuScene);
}
