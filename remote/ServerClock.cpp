/*
 * Converts between HTTP date text and seconds since 1970, and carries the last received date
 * forward. Setting the clock stores the parsed date with the moment it arrived; reading it adds
 * the whole seconds passed since then and formats the sum, so a later time needs no new request.
 */
#include "remote/ServerClock.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace remote {

namespace {
constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Expects text that digits() accepted; the callers pass at most four digits, so the sum cannot
// overflow.
int number(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}
}  // namespace

// The length test comes first, which keeps the fixed positions after it inside the text.
std::optional<std::int64_t> parseImfFixdate(std::string_view t) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed columns.
    if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' || t[19] != ':' ||
        t[22] != ':' || t.substr(25) != " GMT")
        return std::nullopt;
    bool dayKnown = false;
    for (const char* d : kDays) dayKnown = dayKnown || t.substr(0, 3) == d;
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (t.substr(8, 3) == kMonths[static_cast<std::size_t>(i)]) month = i;
    const auto day = t.substr(5, 2), year = t.substr(12, 4), h = t.substr(17, 2), m = t.substr(20, 2),
               s = t.substr(23, 2);
    if (!dayKnown || month < 0 || !digits(day) || !digits(year) || !digits(h) || !digits(m) || !digits(s))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = number(year) - 1900;
    tm.tm_mon = month;
    tm.tm_mday = number(day);
    tm.tm_hour = number(h);
    tm.tm_min = number(m);
    tm.tm_sec = number(s);
    // Second 60 is let through for a leap second; timegm carries it into the next minute. Negative
    // numbers cannot occur, since digits() refuses a sign.
    if (tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) return std::nullopt;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    return static_cast<std::int64_t>(::timegm(&tm));
}

std::string formatImfFixdate(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[static_cast<std::size_t>(tm.tm_wday)],
                  tm.tm_mday, kMonths[static_cast<std::size_t>(tm.tm_mon)], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return out;
}

void ServerClock::set(const std::string& dateText, TimePoint now) {
    known_ = true;
    epoch_ = parseImfFixdate(dateText);
    raw_ = dateText;
    at_ = now;
}

void ServerClock::clear() {
    known_ = false;
    epoch_.reset();
    raw_.clear();
}

std::optional<std::string> ServerClock::text(TimePoint now) const {
    // Tested first, so the old at_ that clear() leaves behind is not used.
    if (!known_) return std::nullopt;
    if (!epoch_) return raw_;
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - at_).count();
    // A date of 08:49:37 received 90.7 s ago gives 08:51:07, as the fraction is cut off. A `now`
    // before the receipt adds 0, so the result is never earlier than the received date.
    return formatImfFixdate(*epoch_ + (elapsed > 0 ? elapsed : 0));
}

}  // namespace remote
