// The viewer's controller on "FPSControllerSpectator". Following a host and
// the orbit camera come with the spectator viewer work.
#pragma once

#include "platform/engine/Component.h"

class BHopSpectator : public engine::Component {};
