/*
 * Runs the sign-in and launch scenes against a fake provider and a recorded list of loaded scenes,
 * with time moved on by counted frames. The sign-in component reads its key at start, asks the
 * provider if allowed, and loads the menu two seconds later. The tests share the preference store,
 * the globals and the display settings, so these are set before the component is added.
 */
#include "core/PrefKeys.h"
#include "frontend/authManager.h"
#include "frontend/chatOn.h"
#include "tests/frontend/FrontendFixture.h"

namespace {

using fronttest::FrontendTest;
using SignIn = FrontendTest;

TEST_F(SignIn, WithTheProviderOffTheMenuComesAfterTwoSecondsAndNoAttempt) {
    prefs::store().setInt(core::keys::kUseGPGS, 0);
    auto& auth = e.createObject("authManager").addComponent<authManager>();
    // 119 frames stay just under two seconds and two more go past them, so rounding at exactly 120
    // can't decide the result.
    frames(119);
    EXPECT_TRUE(loaded.empty()) << "still waiting just under 2 s";
    frames(2);
    EXPECT_EQ(loaded, std::vector<std::string>{"menu"});
    EXPECT_EQ(provider->authentications, 0);
    EXPECT_EQ(provider->activations, 1) << "the provider is still activated";
    (void)auth;
}

TEST_F(SignIn, SignsInOnFirstStartAndWaitsTwoSecondsFromTheAnswer) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "sign-in succeeds" : "sign-in fails");
        // A fresh store makes each round a first start; otherwise the key seeded in the first
        // round would still be there in the second.
        prefs::installStore(prefs::PreferenceStore::open(""));
        loaded.clear();
        provider->signInSucceeds = succeeds;
        provider->name = "Hopper";
        Globals::nickname = "playa";
        auto& auth = e.createObject("authManager").addComponent<authManager>();
        // The reference turns false once its object is destroyed, which is how the end of the
        // scene is seen below.
        engine::Ref<authManager> alive(&auth);
        auth.phrases = {"Loading the hops..."};
        auth._phrase = &e.createObject("phrase").addComponent<ui::Text>();
        frames(1);  // start asks; the answer comes on the next frame
        EXPECT_EQ(prefs::store().getInt(core::keys::kUseGPGS), 1) << "seeded on first start";
        EXPECT_EQ(auth._phrase->text, "Loading the hops...");
        frames(1);
        EXPECT_EQ(auth.haveAuth, succeeds);
        EXPECT_EQ(Globals::nickname, succeeds ? "Hopper" : "playa");
        frames(119);
        EXPECT_TRUE(loaded.empty());
        frames(2);
        EXPECT_EQ(loaded, std::vector<std::string>{"menu"});
        EXPECT_FALSE(alive) << "the menu replaced the sign-in scene";
    }
    // One attempt for each round, so a failed sign-in isn't tried again.
    EXPECT_EQ(provider->authentications, 2);
}

TEST_F(SignIn, NoNetworkClearsHaveInternet) {
    services::display().networkReachable = false;
    e.createObject("authManager").addComponent<authManager>();
    frames(1);
    EXPECT_FALSE(Globals::haveInternet);
    // The display settings are shared, so the network is switched back on for the tests that
    // follow.
    services::display().networkReachable = true;
}

TEST_F(SignIn, TheLaunchSceneTurnsToLandscapeAndOpensSignInOnce) {
    e.createObject("chatOn").addComponent<chatOn>();
    // Runs on past the first load to show that the scene is requested only once.
    frames(3);
    EXPECT_EQ(loaded, std::vector<std::string>{"auth"});
    const services::DisplaySettings& d = services::display();
    EXPECT_FALSE(d.autorotateToPortrait || d.autorotateToPortraitUpsideDown);
    EXPECT_TRUE(d.autorotateToLandscapeLeft && d.autorotateToLandscapeRight && d.autoRotation);
}

}  // namespace
