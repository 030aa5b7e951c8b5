// Every key the game keeps in the preference store, in one place. The texts
// are a stored format: cloud save copies many of them under the same names,
// so a key is never renamed. Owners and seeds are noted per group.
#pragma once

#include <string>
#include <string_view>

namespace core::keys {

// --- Settings page (floats: sensitivity, fieldofview, cameratilt, opt_sens; the rest ints, 1 = on) ---
inline constexpr char kSensitivity[] = "sensitivity";
inline constexpr char kFieldOfView[] = "fieldofview";
inline constexpr char kCameraTilt[] = "cameratilt";
inline constexpr char kShowHands[] = "showHands";
inline constexpr char kShowFPS[] = "showFPS";
inline constexpr char kUseSwipe[] = "useSwipe";
inline constexpr char kUseGyro[] = "useGyro";
inline constexpr char kUseButtons[] = "useButtons";
inline constexpr char kUseJoystick[] = "useJoystick";
inline constexpr char kMouseSensitivity[] = "mouseSensitivity";  // float: desktop mouse steering
inline constexpr char kQuality[] = "quality";
inline constexpr char kEnableChat[] = "enableChat";
inline constexpr char kEnableSound[] = "enableSound";
inline constexpr char kEnableSoundSp1[] = "enableSoundSp1";
inline constexpr char kEnableSpeed[] = "enableSpeed";
inline constexpr char kEnableVibro[] = "enableVibro";
inline constexpr char kEnableAutoR[] = "enableAutoR";
inline constexpr char kUseGPGS[] = "useGPGS";
inline constexpr char kSpeedEffect[] = "speedEffect";  // speed lines and a wider view at speed
// Volumes in per cent (floats, 0..100): all sound, the effects, the announcer.
inline constexpr char kVolumeMaster[] = "volumeMaster";
inline constexpr char kVolumeEffects[] = "volumeEffects";
inline constexpr char kVolumeAnnouncer[] = "volumeAnnouncer";
inline constexpr float kFullVolume = 100.0f;
// Graphics options panel.
inline constexpr char kOptAa[] = "opt_aa";
inline constexpr char kOptGolge[] = "opt_golge";  // inverted: 0 = shadows on
inline constexpr char kOptSens[] = "opt_sens";    // written, never read

// --- Progress (ints unless noted) ---
inline constexpr char kBpoints[] = "bpoints";
inline constexpr char kCasesI_count[] = "CasesI_count";      // knife cases
inline constexpr char kCasesII_count[] = "CasesII_count";    // elite cases
inline constexpr char kCasesIII_count[] = "CasesIII_count";  // gloves cases
inline constexpr char kCasesIV_count[] = "CasesIV_count";    // firearms cases
inline constexpr char kRank[] = "rank";
inline constexpr char kKnivesSlotsID[] = "knives_slotsID";  // int array (IntArrayText.h)
inline constexpr char kGlovesSlotsID[] = "gloves_slotsID";  // int array
inline constexpr char kInvKnivesCount[] = "invKnives_count";
inline constexpr char kInvGlovesCount[] = "invGloves_count";
inline constexpr char kCurrInvID[] = "curr_invID";
inline constexpr char kCurrInvSlot[] = "curr_invSlot";
inline constexpr char kCurrInvIDGloves[] = "curr_invIDGloves";
inline constexpr char kCurrInvSlotGloves[] = "curr_invSlotGloves";
inline constexpr char kNickname[] = "nickname";  // string placeholder, seeded "player"

// --- Records: one float pair per map, see classicRecordKey / speedRecordKey ---
inline constexpr char kSync[] = "Sync";  // int: the one-time record reset has run
inline constexpr char kSpeedRecordSuffix[] = "_sp";

// --- Remote configuration copy (strings) ---
inline constexpr char kConfigKeysCount[] = "ConfigKeysCount";  // "CK_" names joined by ":"
inline constexpr char kConfigKeyPrefix[] = "CK_";

// --- Prize wheel ---
inline constexpr char kPlayTime[] = "PlayTime";    // string: local date-time of the last spin
inline constexpr char kLastSTime[] = "LastSTime";  // int: uptime in ms at the last mark

// --- Cloud preference store ---
inline constexpr char kCloudPrefsUID[] = "CloudPrefs_UID";  // string

// Best classic time of a map: the scene name itself (float seconds, 0 = none).
inline std::string classicRecordKey(std::string_view scene) {
    return std::string(scene);
}
// Best speedrun time of a map: scene name + "_sp".
inline std::string speedRecordKey(std::string_view scene) {
    return std::string(scene) + kSpeedRecordSuffix;
}
// The stored copy of one remote configuration key.
inline std::string configKey(std::string_view name) {
    return kConfigKeyPrefix + std::string(name);
}

// Inventory arrays hold this many slots once seeded.
inline constexpr int kInventorySlots = 50;

}  // namespace core::keys
