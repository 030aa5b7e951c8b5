// Generation-checked identity of a game object. A destroyed object's slot is
// reused with a new generation, so an old id reads as "no such object".
#pragma once

#include <cstdint>

namespace engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object

    bool valid() const { return generation != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

}  // namespace engine
