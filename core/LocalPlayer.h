// Kept name: see docs/NAMES.md.
// The name of the local player's object. The scene manager creates it under
// this name; the run, the replay tools, the headless runner and the
// renderer's look (app/RenderLook.cpp) find it by it.
#pragma once

namespace core {

inline constexpr char kLocalPlayerName[] = "playa_local";

}  // namespace core
