// The trusted clock between time answers: the last server "date" header
// advanced by the monotonic clock of this machine, which the device owner
// cannot set either. Dates are the IMF-fixdate of HTTP ("Sun, 06 Nov 1994
// 08:49:37 GMT").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace remote {

// Seconds since 1970 of an IMF-fixdate text; nullopt when it is not one.
std::optional<std::int64_t> parseImfFixdate(std::string_view text);
// The IMF-fixdate of a time in seconds since 1970, in English and GMT.
std::string formatImfFixdate(std::int64_t epochSeconds);

class ServerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A date header received at `now`. A text that is not an IMF-fixdate is
    // kept as it is and not advanced (the users parse it themselves).
    void set(const std::string& dateText, TimePoint now);
    void clear();
    bool known() const { return known_; }
    // The server's time at `now`, or nullopt when no answer is known.
    std::optional<std::string> text(TimePoint now) const;

private:
    bool known_ = false;
    std::optional<std::int64_t> epoch_;
    std::string raw_;
    TimePoint at_{};
};

}  // namespace remote
