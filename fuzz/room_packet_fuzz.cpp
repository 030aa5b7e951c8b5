// Room service packets as a peer can send them: the envelope check, then
// the fields read in an order the input chooses (the first byte), so every
// field reader meets every kind of garbage. Anything unexpected must be a
// ProtocolError, never a crash or an unbounded allocation.
#include "platform/rooms/Protocol.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t order = data[0];
    try {
        rooms::protocol::Reader r(data + 1, size - 1, rooms::protocol::kMaxClientMessageBytes);
        for (int k = 0; r.fieldsLeft() > 0 && k < 32; ++k) {
            switch ((order + k) % 12) {
                case 0: r.i(); break;
                case 1: r.f(); break;
                case 2: r.s(256); break;
                case 3: r.properties(); break;
                case 4: r.strings(); break;
                case 5: r.args(); break;
                case 6: r.vec(); break;
                case 7: r.rot(); break;
                case 8: r.options(); break;
                case 9: r.object(); break;
                case 10: r.motions(); break;
                default: r.b(); break;
            }
        }
    } catch (const rooms::protocol::ProtocolError&) {
    }
    return 0;
}
