// Kept name: see docs/NAMES.md.
// A checkpoint zone: hands its number and the entering object's network
// identity to the scene manager, which accepts it only for the local player
// and only when the number is higher than the last checkpoint reached.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class gameManager;

class respawnTrigger : public engine::Component {
public:
    int respawnID = 1;  // checkpoint number, 1 or more

    void start() override;
    void onTriggerEnter(engine::GameObject& other) override;

private:
    engine::Ref<gameManager> manager_;
};
