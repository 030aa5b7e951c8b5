// Three small screen helpers: quit on the back key, remove editor-only
// placeholders at start, and let a UI element take touches only while it is
// active in the hierarchy.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/Selectable.h"

class QuitOnEscapeOrBack : public engine::Component {
public:
    void update() override;
};

class DeleteOnStart : public engine::Component {
public:
    void start() override;
};

class IgnoreUiRaycastWhenInactive : public ui::RaycastFilter {
public:
    bool acceptsPointer() const override;
};
