// Small device services: vibration, sound clips and browser links. The
// headless stand-ins write log lines (and remember what they were asked,
// for tests); a window build replaces them through services::set*().
#pragma once

#include <string>
#include <vector>

namespace services {

class Vibration {
public:
    virtual ~Vibration() = default;
    virtual void vibrate() = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Starts a named clip on a named source; clips on one source overlap.
    // The window build's audio honours the sound switches itself.
    virtual void play(const std::string& clip, const std::string& source) = 0;
};

// The clips the game's sound bank holds.
namespace clips {
inline constexpr char kImpressive[] = "impressive";  // the three announcer clips of the sound zones
inline constexpr char kPerfect[] = "perfect";
inline constexpr char kGodlike[] = "godlike";
inline constexpr char kJump[] = "jump";
inline constexpr char kLand[] = "land";  // on concrete; the other surfaces have their own
inline constexpr char kLandSnow[] = "land_snow";
inline constexpr char kLandLava[] = "land_lava";  // basalt
inline constexpr char kLandGrass[] = "land_grass";
inline constexpr char kLandSand[] = "land_sand";
inline constexpr char kLandCity[] = "land_city";  // steel and asphalt
inline constexpr char kLandCave[] = "land_cave";
inline constexpr char kLandToy[] = "land_toy";
inline constexpr char kDeath[] = "death";
inline constexpr char kFinish[] = "finish";
inline constexpr char kCaseTick[] = "case_tick";    // a case reel passing a cell
inline constexpr char kWheelTick[] = "wheel_tick";  // the prize wheel passing a segment
}  // namespace clips

class Browser {
public:
    virtual ~Browser() = default;
    // Opens an http(s) address in the system browser; false for anything else.
    virtual bool openUrl(const std::string& url) = 0;
};

class LogVibration : public Vibration {
public:
    void vibrate() override;
    int count = 0;
};

class LogAudio : public Audio {
public:
    struct Played {
        std::string clip, source;
        friend bool operator==(const Played&, const Played&) = default;
    };
    void play(const std::string& clip, const std::string& source) override;
    std::vector<Played> played;
};

class LogBrowser : public Browser {
public:
    bool openUrl(const std::string& url) override;
    std::vector<std::string> opened;
};

// The screen and application settings the launch and sign-in scenes set,
// and what the device reports about the network. A window build reads
// them; headless runs keep them as plain state.
struct DisplaySettings {
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
    bool autoRotation = false;  // the screen follows the device's orientation
    bool fullScreen = true;
    bool runInBackground = false;
    bool networkReachable = true;  // false: the device reports no network at all
};

// Only plain web addresses may be handed to a browser (no file:, no
// javascript:, no spaces or control characters).
bool isWebAddress(const std::string& url);

}  // namespace services
