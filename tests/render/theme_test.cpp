// Course themes: which map gets which, and that in every theme what kills,
// what finishes and what lifts stays far from the colour of the ground.
#include "platform/render/ThemePalette.h"
#include "platform/render/WorldTheme.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

// CIE L*a*b* of an sRGB colour: distances there follow what an eye tells apart
// (about 2.3 is just noticeable; 40 is a different colour).
glm::vec3 lab(glm::vec3 c) {
    auto linear = [](float u) { return u <= 0.04045f ? u / 12.92f : std::pow((u + 0.055f) / 1.055f, 2.4f); };
    const glm::vec3 l(linear(c.x), linear(c.y), linear(c.z));
    const float x = (0.4124f * l.x + 0.3576f * l.y + 0.1805f * l.z) / 0.95047f;
    const float y = 0.2126f * l.x + 0.7152f * l.y + 0.0722f * l.z;
    const float z = (0.0193f * l.x + 0.1192f * l.y + 0.9505f * l.z) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

float deltaE(glm::vec3 a, glm::vec3 b) { return glm::length(lab(a) - lab(b)); }

}  // namespace

TEST(Themes, MarkedSurfacesStayFarFromTheGroundInEveryTheme) {
    struct Rule {
        const char* what;
        render::Surface surface;
        float fromGround;  // least distance to floor, floor pattern and wall
    };
    const Rule rules[] = {
        {"hazard", render::Surface::Hazard, 40.0f},     {"finish", render::Surface::Finish, 40.0f},
        {"lift", render::Surface::Lift, 30.0f},         {"teleport", render::Surface::Teleport, 30.0f},
        {"checkpoint", render::Surface::Checkpoint, 30.0f},
    };
    for (render::Theme theme : render::kAllThemes) {
        SCOPED_TRACE(render::themeName(theme));
        const render::ThemePalette& p = render::themePalette(theme);
        for (const Rule& r : rules) {
            const glm::vec3 c = render::surfaceColour(p, r.surface);
            for (glm::vec3 ground : {p.floor, p.floorAlt, p.wall})
                EXPECT_GT(deltaE(c, ground), r.fromGround) << r.what;
        }
        // Death and the goal never look alike, and a surf ramp is no hazard.
        EXPECT_GT(deltaE(p.hazard, p.finish), 80.0f);
        EXPECT_GT(deltaE(p.hazard, p.surf), 40.0f);
        // The fog (horizon) hides nothing marked before the draw distance:
        // the void stays apart from the hazard below it.
        EXPECT_GT(deltaE(p.hazard, p.horizon), 40.0f);
    }
}

TEST(Themes, ChosenFromTheMapNameWithConcreteWhereNoPlaceIsNamed) {
    using render::Theme;
    const std::map<std::string, Theme> cases = {
        {"tundra_bhop", Theme::Snow},          {"bhop_iceberg", Theme::Snow},     {"jro_snowcrate", Theme::Snow},
        {"bkz_volcanobhop", Theme::Lava},      {"kzarg_grassland", Theme::Grass}, {"tharvik_bhopriver", Theme::Grass},
        {"bhop_desert", Theme::Sand},          {"bkz_bhopaztec", Theme::Sand},    {"bkz_nightlife", Theme::NightCity},
        {"bhop_darkstars", Theme::NightCity},  {"bhop_cave", Theme::Cave},        {"mtd_mazebhop", Theme::Cave},
        {"kzbr_cartoonbhop", Theme::Toy},      {"bhop_colorhop", Theme::Toy},     {"bhop_first", Theme::Concrete},
        {"", Theme::Concrete},
    };
    for (const auto& [name, theme] : cases) EXPECT_EQ(render::themeForMapName(name), theme) << name;
    for (Theme t : render::kAllThemes) EXPECT_EQ(render::themeNamed(render::themeName(t)), t);
    EXPECT_FALSE(render::themeNamed("plasma"));
    EXPECT_FALSE(render::themeNamed(""));
}

TEST(Themes, TheShippedCoursesUseEveryThemeAndNoneForMostOfThem) {
    std::map<render::Theme, int> uses;
    int maps = 0;
    for (const auto& f : std::filesystem::directory_iterator(AIRSTRAFE_SOURCE_DIR "/maps/data")) {
        if (f.path().extension() != ".json") continue;
        ++maps;
        ++uses[render::themeForMapName(f.path().stem().string())];
    }
    ASSERT_GE(maps, 16);
    for (render::Theme t : render::kAllThemes) {
        EXPECT_GE(uses[t], 2) << render::themeName(t);
        EXPECT_LE(uses[t], maps / 3) << render::themeName(t);  // a screenshot tells most courses apart
    }
}
