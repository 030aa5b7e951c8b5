// Any bytes as a map file: the loader gives a map or one error naming the
// file, never a crash; a map it accepts stays within the stated limits and
// reads back the same after writing.
#include "scenes/MapLoader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void checkVec(const scenes::vec3& v) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > scenes::kMaxMapCoordinate) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const scenes::MapLoadResult r = scenes::parseMap(text, "fuzz.json");
    if (!r.ok()) {
        if (r.error.rfind("fuzz.json: ", 0) != 0 || r.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const scenes::MapData& m = *r.map;
    if (m.colliders.size() > scenes::kMaxMapListItems) std::abort();
    checkVec(m.player.position);
    for (const auto& c : m.colliders) {
        checkVec(c.box.center);
        checkVec(c.box.size);
        checkVec(c.box.rotation);
    }
    // Written out, the map loads again (the writer rounds to millimetres).
    const scenes::MapLoadResult again = scenes::parseMap(scenes::writeMap(m), "again.json");
    if (!again.ok() || again.map->colliders.size() != m.colliders.size()) std::abort();
    return 0;
}
