// Kept name: see docs/NAMES.md.
// Marks a "Teleport" object with its destination. No behaviour of its own:
// the player's contact rule moves the player to dest_point's position and
// rotation on the next frame.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class tpHandler : public engine::Component {
public:
    engine::ObjectRef dest_point;
};
