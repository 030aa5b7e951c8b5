// The rules a finished run is judged by: whether a finish counts, its board
// score and the board a mode plays for. They live in core/RunRules.h, low
// enough for the game server to share them; the game reads them here.
#pragma once

#include "core/RunRules.h"

namespace run {

using core::BoardMode;
using core::boardSeconds;
using core::boardModeOf;
using core::finishCounts;
using core::kMinTimeKey;
using core::scoreMillis;

}  // namespace run
