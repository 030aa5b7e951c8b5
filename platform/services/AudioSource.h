// A place in the scene where sound clips play (announcer zones have one).
// Plays through the process-wide audio service under this object's name.
#pragma once

#include "platform/engine/Component.h"

#include <string>

namespace services {

class AudioSource : public engine::Component {
public:
    void playOneShot(const std::string& clip);
};

}  // namespace services
