// The replay file: binary, little-endian, every frame stored as what changed
// since the one before (REPLAY.md has the layout). Reading checks the magic,
// the version, every count against a limit, and a CRC-32 of the whole file,
// so a truncated or garbled file gives one clear line and nothing else.
#pragma once

#include "run/replay/Replay.h"

#include <string>
#include <string_view>
#include <variant>

namespace run::replay {

inline constexpr char kReplayMagic[4] = {'A', 'S', 'R', 'P'};
inline constexpr int kReplayFormat = 2;
// The first format: every recording began at the scene's building frame.
inline constexpr int kSceneOnlyFormat = 1;
// Limits a reader holds a file to (a 4-hour run at 240 frames per second).
inline constexpr std::size_t kMaxFrames = 4u * 3600u * 240u;
inline constexpr std::size_t kMaxTouches = 20;
inline constexpr std::size_t kMaxEventsPerFrame = 64;
inline constexpr std::size_t kMaxText = 256;

std::string encodeReplay(const Replay& replay);

struct ReplayError {
    std::string message;  // one line
};
std::variant<Replay, ReplayError> decodeReplay(std::string_view bytes);

// File helpers: false / an error line on failure.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error);
std::variant<Replay, ReplayError> readReplayFile(const std::string& path);

}  // namespace run::replay
