/*
 * Builds random identifiers and makes text fit to travel in a URL query. makeUuidV4 draws 16 bytes
 * through randomBytes, fixes the version and variant bits and prints the result as hex;
 * percentEncode works on its own and needs no random source. No state is kept between calls.
 */
#include "cloudprefs/Uuid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <random>

namespace cloudprefs {

namespace {

// getrandom, else /dev/urandom; the standard library's device as a last resort.
void randomBytes(unsigned char* out, std::size_t n) {
    std::size_t got = 0;
    // A call may return fewer bytes than asked, so got carries the progress through this loop and
    // on to the fallbacks, which fill just the rest.
    while (got < n) {
        const ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (got < n) {
        const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            while (got < n) {
                const ssize_t r = ::read(fd, out + got, n - got);
                if (r <= 0) break;
                got += static_cast<std::size_t>(r);
            }
            ::close(fd);
        }
    }
    if (got < n) {
        std::random_device device;
        for (; got < n; ++got) out[got] = static_cast<unsigned char>(device());
    }
}

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

std::string makeUuidV4() {
    std::array<unsigned char, 16> b{};
    randomBytes(b.data(), b.size());
    // 0xAB becomes 0x4B: the low nibble stays random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10xx
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 plus 32 digits make the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHexLower[b[i] >> 4]);
        out.push_back(kHexLower[b[i] & 15]);
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so a byte from 0x80 up cannot give a negative table index: 0xC3 becomes %C3.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHexUpper[c >> 4]);
            out.push_back(kHexUpper[c & 15]);
        }
    }
    return out;
}

}  // namespace cloudprefs
