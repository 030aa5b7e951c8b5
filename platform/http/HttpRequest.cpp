/*
 * Looks up response headers by name, ignoring letter case, with a linear search in the order they
 * arrived.
 */
#include "platform/http/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace http {

namespace {
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers_)
        if (equalsIgnoreCase(key, name)) return value;
    // A header sent with an empty value looks the same; hasHeader() tells the two apart.
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    return std::any_of(headers_.begin(), headers_.end(),
                       [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
}

}  // namespace http
