// A billboard: after all per-frame updates it faces the same way as the
// main camera, so a flat label always shows its face to the viewer.
#pragma once

#include "platform/engine/Component.h"

class LookAt : public engine::Component {
public:
    void lateUpdate() override;
};
