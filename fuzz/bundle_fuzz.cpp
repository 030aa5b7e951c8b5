// Map bundles as a download delivers them: any bytes are refused with a
// reason or unpacked into exactly the content their header announces.
#include "maps/bundle/MapBundle.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::string_view expected : {std::string_view(), std::string_view("bhop_eazy")}) {
        const bundle::Unpacked u = bundle::unpack(bytes, expected);
        if (u.ok() == !u.error.empty()) std::abort();  // exactly one of the two
        if (u.ok() && (u.content.size() > size || !bundle::isBundleName(u.name))) std::abort();
        if (u.ok() && bundle::sha256Hex(u.content).size() != 64) std::abort();
    }
    return 0;
}
