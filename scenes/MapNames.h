// The scene names of the 54 playable maps, leaderboard maps first. The
// fallback builder only loads files for these names, so a scene name never
// turns into an arbitrary path.
#pragma once

#include <array>
#include <string_view>

namespace scenes {

inline constexpr std::array<std::string_view, 54> kMapNames = {
    "bhkz_bronzebhop", "bhop_aeonflux", "bhop_avantura", "bhop_blocks", "bhop_bloody", "bhop_brk",
    "bhop_cave", "bhop_colorhop", "bhop_continuous", "bhop_csr", "bhop_darkstars", "bhop_desert",
    "bhop_easyaztec", "bhop_fabrit", "bhop_first", "bhop_flyblocks", "bhop_gamebox", "bhop_iceberg",
    "bhop_india", "bhop_max", "bhop_varnok", "bhop_pedreiro", "bhop_platinum", "bhop_poolday",
    "bhop_sand", "bhop_marevtil", "bhop_terrainhop", "bhop_training", "bhop_turm", "bhop_walls",
    "bkz_bhopaztec", "bkz_goldbhop", "bkz_nightlife", "bkz_noob", "bkz_volcanobhop", "cg_coldbhop",
    "cnd_flasherhop", "fu_plainhop", "infrahealth_bhop", "jro_snowcrate", "kzarg_longbhop", "kzbr_cartoonbhop",
    "kzeed_prohop", "kzm_fatalisbhop", "mtd_mazebhop", "py_bunnz", "shtkz_bhoprun", "tharvik_bhopriver",
    "tharvik_bhoptoon", "tundra_bhop",
    // Without leaderboards:
    "bhop_adventure", "bhop_eazy", "bhop_trainingfun", "kzarg_grassland",
};

inline bool isMapName(std::string_view name) {
    for (std::string_view n : kMapNames)
        if (n == name) return true;
    return false;
}

}  // namespace scenes
