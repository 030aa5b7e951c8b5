// The defaults of the preference store, one row per key: its type, its
// default and which parts of the game seed it (a key that is not stored yet
// gets its default). The key names themselves are in PrefKeys.h.
#pragma once

#include "core/PrefKeys.h"

namespace prefs {
class PreferenceStore;
}

namespace core {

enum class PrefType { Int, Float, IntArray };

// Who seeds a default; a row names every one that does.
enum PrefSeeder : unsigned {
    kSeedMenu = 1u << 0,     // the menu's start-up: everything the menu pages read
    kSeedSession = 1u << 1,  // a session started without the menu (`airstrafe play`): a map must be playable
    kSeedSim = 1u << 2,      // `airstrafe sim`'s fresh store, before the script's own prefs
    kSeedSignIn = 1u << 3,   // the sign-in step
};

struct PrefDefault {
    const char* key;
    PrefType type;
    // An Int's or a Float's default; an IntArray has kInventorySlots slots,
    // the first holding this value and the rest 0.
    float value;
    unsigned seeders;
    // A key written 0 together with this one when this one is seeded (a
    // control scheme is chosen as a whole), whether that key was stored or not.
    const char* zeroedWith = nullptr;
};

inline constexpr unsigned kSeedFirstLaunch = kSeedMenu | kSeedSession | kSeedSim;

// In the menu's seeding order.
inline constexpr PrefDefault kPrefDefaults[] = {
    {keys::kSensitivity, PrefType::Float, 3.0f, kSeedFirstLaunch},
    {keys::kFieldOfView, PrefType::Float, 60.0f, kSeedFirstLaunch},
    {keys::kCameraTilt, PrefType::Float, 30.0f, kSeedFirstLaunch},
    {keys::kShowHands, PrefType::Int, 1, kSeedMenu | kSeedSession},
    {keys::kShowFPS, PrefType::Int, 0, kSeedMenu},
    {keys::kCurrInvID, PrefType::Int, 1, kSeedMenu},
    {keys::kCurrInvIDGloves, PrefType::Int, 1, kSeedMenu},
    {keys::kCurrInvSlot, PrefType::Int, 0, kSeedMenu},
    {keys::kCurrInvSlotGloves, PrefType::Int, 0, kSeedMenu},
    {keys::kInvKnivesCount, PrefType::Int, 1, kSeedMenu},
    {keys::kInvGlovesCount, PrefType::Int, 1, kSeedMenu},
    {keys::kKnivesSlotsID, PrefType::IntArray, 1, kSeedMenu},
    {keys::kGlovesSlotsID, PrefType::IntArray, 1, kSeedMenu},
    {keys::kQuality, PrefType::Int, 2, kSeedMenu},
    {keys::kEnableChat, PrefType::Int, 0, kSeedMenu},
    {keys::kUseSwipe, PrefType::Int, 1, kSeedFirstLaunch, keys::kUseGyro},
    {keys::kUseGyro, PrefType::Int, 0, kSeedMenu},
    {keys::kEnableSound, PrefType::Int, 0, kSeedMenu},
    {keys::kEnableSoundSp1, PrefType::Int, 0, kSeedMenu},
    {keys::kEnableSpeed, PrefType::Int, 1, kSeedMenu | kSeedSession},
    {keys::kEnableVibro, PrefType::Int, 0, kSeedMenu},
    {keys::kEnableAutoR, PrefType::Int, 0, kSeedMenu},
    {keys::kUseGPGS, PrefType::Int, 1, kSeedSignIn},
    {keys::kSpeedEffect, PrefType::Int, 0, kSeedMenu},  // off: it makes some players feel sick
    {keys::kVolumeMaster, PrefType::Float, keys::kFullVolume, kSeedMenu},
    {keys::kVolumeEffects, PrefType::Float, keys::kFullVolume, kSeedMenu},
    {keys::kVolumeAnnouncer, PrefType::Float, keys::kFullVolume, kSeedMenu},
};

// Writes the default of every row `seeder` seeds whose key is not stored,
// in the table's order; true when it wrote anything. Saving is the caller's.
bool seedPrefDefaults(prefs::PreferenceStore& store, PrefSeeder seeder);

}  // namespace core
