// Replay files: any bytes decode into a replay or a clear error, and a
// replay that decodes encodes into bytes that decode to the same replay.
// The read's memory is held to its bytes: the most heap it holds at once
// stays within a few times the input (a frame that changes nothing costs
// nothing), and the reader's own count agrees.
#include "fuzz/PeakHeap.h"
#include "run/replay/ReplayCodec.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// The decoded header texts, a frame's carried state (20 touches, 8 named
// axes, 64 named clicks) and the track's points (20 bytes for each 5 read).
std::size_t budget(std::size_t inputBytes) {
    return 6 * inputBytes + 256 * 1024;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::variant<run::replay::Replay, run::replay::ReplayError> decoded;
    const std::size_t held = fuzzing::peakHeldBy([&] { decoded = run::replay::decodeReplay(bytes); });
    if (held > budget(size)) {
        std::fprintf(stderr, "replay read of %zu bytes held %zu bytes at once\n", size, held);
        std::abort();
    }
    if (auto* replay = std::get_if<run::replay::Replay>(&decoded)) {
        if (replay->frames.heldBytes() > budget(size)) std::abort();
        const std::string again = run::replay::encodeReplay(*replay);
        auto second = run::replay::decodeReplay(again);
        if (!std::holds_alternative<run::replay::Replay>(second)) std::abort();
        if (run::replay::encodeReplay(std::get<run::replay::Replay>(second)) != again) std::abort();
    }
    return 0;
}
