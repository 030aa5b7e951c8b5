// The landing sound of a course's surface: its theme picks the clip. Only the
// sound differs; the landing itself is the same on every surface.
#pragma once

#include "platform/render/WorldTheme.h"
#include "platform/services/Device.h"

namespace run {

inline const char* landingClip(render::Theme theme) {
    namespace clips = services::clips;
    switch (theme) {
        case render::Theme::Concrete: return clips::kLand;
        case render::Theme::Snow: return clips::kLandSnow;
        case render::Theme::Lava: return clips::kLandLava;
        case render::Theme::Grass: return clips::kLandGrass;
        case render::Theme::Sand: return clips::kLandSand;
        case render::Theme::NightCity: return clips::kLandCity;
        case render::Theme::Cave: return clips::kLandCave;
        case render::Theme::Toy: return clips::kLandToy;
    }
    return clips::kLand;
}

}  // namespace run
