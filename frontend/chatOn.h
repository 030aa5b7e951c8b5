// Kept name: see docs/NAMES.md.
// The launch scene's component: landscape only, with automatic rotation
// between the two landscape sides; on its first frame it opens the sign-in
// scene, once.
#pragma once

#include "platform/engine/Component.h"

class chatOn : public engine::Component {
public:
    void start() override;
    void update() override;

private:
    bool loaded_ = false;
};
