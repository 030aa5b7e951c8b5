// Any bytes as an `airstrafe sim` script: one error naming the field or a
// script whose every number is finite and within the stated limits.
#include "run/sim/SimScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Rejects NaN and both infinities; the abort is what the fuzzer records as a failing input.
void finite(float f) {
    if (!std::isfinite(f)) std::abort();
}
void finite(const engine::vec3& v) {
    for (int i = 0; i < 3; ++i) finite(v[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = run::sim::parseSimScript(text);
    // A refusal must carry a non-empty text of one line. Returning here means the result below
    // holds a script, so std::get cannot throw.
    if (auto* err = std::get_if<run::sim::SimScriptError>(&parsed)) {
        if (err->text().empty() || err->text().find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const auto& s = std::get<run::sim::SimScript>(parsed);
    if (s.frames < 1 || s.screenWidth < 1 || s.screenHeight < 1) std::abort();
    if (s.colliders.size() > run::sim::kMaxSimColliders || s.input.size() > run::sim::kMaxSimEvents) std::abort();
    finite(s.startPosition);
    finite(s.startYaw);
    // The start speed is optional and is checked only when the script sets one.
    if (s.startSpeed) finite(*s.startSpeed);
    for (const auto& c : s.colliders) {
        finite(c.center);
        finite(c.size);
        finite(c.rotation);
        if (c.destPosition) finite(*c.destPosition);
    }
    // Starting at 0 makes a negative first frame fail the order check too. Events may share a
    // frame: with 10 frames, 3, 3, 9 passes, while 3, 2 or a frame of 10 aborts.
    int lastFrame = 0;
    for (const auto& e : s.input) {
        if (e.frame < lastFrame || e.frame >= s.frames) std::abort();  // sorted, within the run
        lastFrame = e.frame;
        finite(e.axis);
        finite(e.touch.position.x);
        finite(e.touch.position.y);
        finite(e.touch.deltaPosition.x);
        finite(e.touch.deltaPosition.y);
    }
    return 0;
}
