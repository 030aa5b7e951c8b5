// The look of a course: a place its name suggests (snow, lava, grass, sand,
// a night city, a cave, toy blocks) or plain concrete. Only the drawing
// reads it; nothing a player touches depends on it. Map data keeps one per
// map (maps/FORMAT.md `theme`), the scene builder puts it on the "level"
// object as a WorldTheme component (header only, no GL), and the 3D pass
// draws with its palette and sky (ThemePalette.h).
#pragma once

#include "platform/engine/Component.h"

#include <array>
#include <optional>
#include <string_view>

namespace render {

enum class Theme { Concrete, Snow, Lava, Grass, Sand, NightCity, Cave, Toy };

inline constexpr std::array<Theme, 8> kAllThemes{Theme::Concrete, Theme::Snow,      Theme::Lava, Theme::Grass,
                                                  Theme::Sand,     Theme::NightCity, Theme::Cave, Theme::Toy};

// The word a map file uses for each theme.
inline constexpr const char* themeName(Theme t) {
    switch (t) {
        case Theme::Concrete: return "concrete";
        case Theme::Snow: return "snow";
        case Theme::Lava: return "lava";
        case Theme::Grass: return "grass";
        case Theme::Sand: return "sand";
        case Theme::NightCity: return "city";
        case Theme::Cave: return "cave";
        case Theme::Toy: return "toy";
    }
    return "concrete";
}

inline std::optional<Theme> themeNamed(std::string_view word) {
    for (Theme t : kAllThemes)
        if (word == themeName(t)) return t;
    return std::nullopt;
}

// The theme a map's name suggests: the first of these words found in it.
// Names that suggest no place get concrete.
inline Theme themeForMapName(std::string_view mapName) {
    struct Hint {
        std::string_view word;
        Theme theme;
    };
    static constexpr Hint kHints[] = {
        {"ice", Theme::Snow},         {"snow", Theme::Snow},         {"cold", Theme::Snow},
        {"tundra", Theme::Snow},      {"platinum", Theme::Snow},     {"volcano", Theme::Lava},
        {"fatalis", Theme::Lava},     {"bloody", Theme::Lava},       {"infra", Theme::Lava},
        {"flasher", Theme::Lava},     {"grass", Theme::Grass},       {"terrain", Theme::Grass},
        {"river", Theme::Grass},      {"plain", Theme::Grass},       {"adventure", Theme::Grass},
        {"avantura", Theme::Grass},   {"long", Theme::Grass},        {"desert", Theme::Sand},
        {"sand", Theme::Sand},        {"aztec", Theme::Sand},        {"india", Theme::Sand},
        {"pedreiro", Theme::Sand},    {"gold", Theme::Sand},         {"bronze", Theme::Sand},
        {"turm", Theme::Sand},        {"night", Theme::NightCity},   {"dark", Theme::NightCity},
        {"aeon", Theme::NightCity},   {"csr", Theme::NightCity},     {"max", Theme::NightCity},
        {"marevtil", Theme::NightCity}, {"cave", Theme::Cave},       {"maze", Theme::Cave},
        {"varnok", Theme::Cave},      {"brk", Theme::Cave},          {"color", Theme::Toy},
        {"cartoon", Theme::Toy},      {"toon", Theme::Toy},          {"gamebox", Theme::Toy},
        {"blocks", Theme::Toy},       {"bunnz", Theme::Toy},         {"pool", Theme::Toy},
    };
    for (const Hint& h : kHints)
        if (mapName.find(h.word) != std::string_view::npos) return h.theme;
    return Theme::Concrete;
}

class WorldTheme : public engine::Component {
public:
    Theme theme = Theme::Concrete;
};

}  // namespace render
