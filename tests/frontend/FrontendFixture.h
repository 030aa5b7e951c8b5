// A fresh engine, an in-memory store, the fake provider and the two scene
// names the sign-in components load, for the front end's component tests.
#pragma once

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/services/FakeGameServices.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fronttest {

class FrontendTest : public ::testing::Test {
protected:
    FrontendTest() {
        prefs::installStore(prefs::PreferenceStore::open(""));
        services::mainThread().clear();
        auto fake = std::make_unique<services::FakeGameServices>();
        provider = fake.get();
        services::setGameServices(std::move(fake));
        for (const char* scene : {core::kAuthScene, core::kMenuScene})
            e.scenes().registerBuilder(scene, [this, scene](engine::Engine&) { loaded.push_back(scene); });
    }
    ~FrontendTest() override {
        services::mainThread().clear();
        services::setGameServices(nullptr);
    }
    // Frames of 1/60 s; returns the simulated seconds they took.
    double frames(int n) {
        for (int i = 0; i < n; ++i) e.runFrame(1.0 / 60.0);
        return n / 60.0;
    }

    testutil::GlobalsGuard globals_;  // online, "playa", no mode chosen
    engine::Engine e;
    services::FakeGameServices* provider = nullptr;
    std::vector<std::string> loaded;  // scenes built, in order
};

}  // namespace fronttest
