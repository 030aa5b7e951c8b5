// HTTP dates in the IMF-fixdate form of RFC 7231 ("Sun, 06 Nov 1994
// 08:49:37 GMT"): the trusted clock the game reads from every response.
#pragma once

#include <ctime>
#include <string>

namespace server {

std::string imfFixdate(std::time_t when);
std::string imfFixdateNow();

}  // namespace server
