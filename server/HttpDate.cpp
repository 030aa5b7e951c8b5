/*
 * Formats a Unix time as HTTP date text in UTC, using only local buffers and constant tables.
 */
#include "server/HttpDate.h"

#include <cstdio>

namespace server {

std::string imfFixdate(std::time_t when) {
    // Fixed English names: the format must not follow the process locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // The reentrant form fills our own tm, so threads formatting dates at once share no buffer.
    gmtime_r(&when, &tm);
    // A four-digit year gives 29 characters plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday % 7], tm.tm_mday,
                  kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string imfFixdateNow() { return imfFixdate(std::time(nullptr)); }

}  // namespace server
