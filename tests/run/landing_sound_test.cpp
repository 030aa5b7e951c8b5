// The landing sound follows the course's surface: a fall onto the floor of
// a map plays the clip of the theme its name suggests, from the player.
#include "tests/run/SceneFixture.h"

#include "platform/audio/Clip.h"
#include "run/LandingSound.h"

#include <set>

using namespace scenetest;

namespace {

std::vector<std::string> playerClips(const services::LogAudio& audio) {
    std::vector<std::string> out;
    for (const auto& p : audio.played)
        if (p.source == "playa_local") out.push_back(p.clip);
    return out;
}

}  // namespace

TEST(LandingSound, AFallOntoTheFloorPlaysTheClipOfTheMapsSurface) {
    const struct {
        const char* scene;
        const char* clip;
    } cases[] = {
        {"bhop_blocks", "land_toy"},     {"bhop_iceberg", "land_snow"}, {"bhop_bloody", "land_lava"},
        {"bhop_terrainhop", "land_grass"}, {"bhop_desert", "land_sand"}, {"bhop_csr", "land_city"},
        {"bhop_cave", "land_cave"},      {"bhop_training", "land"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        SceneWorld w;
        // The joystick scheme lands without a hop while its jump is not held.
        prefs::store().setInt("useButtons", 0);
        prefs::store().setInt("useJoystick", 1);
        ASSERT_TRUE(w.load(c.scene));
        w.firstTouch();
        w.isolation.audio->played.clear();
        w.bhop().transform().setPosition({0, 2.5f, 0});  // above the start block
        w.frames(40);
        const auto clips = playerClips(*w.isolation.audio);
        EXPECT_NE(std::find(clips.begin(), clips.end(), std::string(c.clip)), clips.end())
            << "played: " << testing::PrintToString(clips);
    }
}

// The buttons scheme hops on every ground contact: each hop off the
// ground plays the surface's landing with the jump.
TEST(LandingSound, AHopPlaysTheSurfaceUnderTheJump) {
    SceneWorld w;  // the buttons scheme
    ASSERT_TRUE(w.load("bhop_iceberg"));
    w.firstTouch();
    w.frames(60);
    const auto clips = playerClips(*w.isolation.audio);
    const auto landing = std::find(clips.begin(), clips.end(), std::string("land_snow"));
    ASSERT_NE(landing, clips.end()) << "played: " << testing::PrintToString(clips);
    ASSERT_NE(landing + 1, clips.end());
    EXPECT_EQ(*(landing + 1), "jump");  // the same frame's hop
}

// Every surface has its own clip, each in the bank and audible.
TEST(LandingSound, EachThemeHasItsOwnAudibleClip) {
    const audio::ClipBank bank = audio::gameClips();
    std::set<std::vector<float>> distinct;
    for (render::Theme t : render::kAllThemes) {
        SCOPED_TRACE(render::themeName(t));
        const auto it = bank.find(run::landingClip(t));
        ASSERT_NE(it, bank.end());
        float peak = 0.0f;
        for (float s : it->second.samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_LT(it->second.seconds(), 0.5);  // a landing, not a tune
        EXPECT_FALSE(it->second.announcer);    // effects volume, not the announcer's switch
        distinct.insert(it->second.samples);
    }
    EXPECT_EQ(distinct.size(), render::kAllThemes.size());
}
