// Replay files: any bytes decode into a replay or a clear error, and a
// replay that decodes encodes into bytes that decode to the same replay.
#include "run/replay/ReplayCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = run::replay::decodeReplay(bytes);
    if (auto* replay = std::get_if<run::replay::Replay>(&decoded)) {
        const std::string again = run::replay::encodeReplay(*replay);
        auto second = run::replay::decodeReplay(again);
        if (!std::holds_alternative<run::replay::Replay>(second)) std::abort();
        if (run::replay::encodeReplay(std::get<run::replay::Replay>(second)) != again) std::abort();
    }
    return 0;
}
