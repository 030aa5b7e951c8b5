// Any bytes as an `airstrafe play --input` file: the events or one error
// line, never a crash; every event lies within the frame budget.
#include "app/headless/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int kFrames = 600;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = headless::parseInputScript(text, kFrames);
    if (auto* err = std::get_if<headless::InputScriptError>(&parsed)) {
        if (err->message.empty() || err->message.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    for (const auto& e : std::get<std::vector<run::sim::SimEvent>>(parsed))
        if (e.frame < 0 || e.frame >= kFrames) std::abort();
    return 0;
}
