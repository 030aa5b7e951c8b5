// Kept name: see docs/NAMES.md.
// The provider's texts on the settings page (the toggle's label and
// description) and the statistics page (the two reasons no leaderboard can
// be shown), written once when it starts.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

class platformManager : public engine::Component {
public:
    static constexpr char kUsingText[] = "Use Google Play Game Services";
    static constexpr char kDescrText[] =
        "Google Play Game Services is required for Leaderboards, Achievements and Multiplayer.";
    static constexpr char kError1Text[] = "You are not connected to Google Play Game Services.";
    static constexpr char kError2Text[] = "You need to enable \"Use Google Play Game Services\" in Settings.";

    engine::Ref<ui::Text> using_text, descr_text, error1_text, error2_text;

    void start() override;
};
