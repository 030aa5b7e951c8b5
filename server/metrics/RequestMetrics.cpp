#include "server/metrics/RequestMetrics.h"

#include "server/metrics/Metrics.h"

#include <array>
#include <string>

namespace server::metrics {

namespace {
// Methods a client may send are any token: only the usual ones get a series.
std::string_view methodLabel(std::string_view method) {
    static constexpr std::array<std::string_view, 7> known = {"GET",    "HEAD",    "POST", "PUT",
                                                              "DELETE", "OPTIONS", "PATCH"};
    for (auto m : known)
        if (m == method) return m;
    return "other";
}
}  // namespace

RouteTimer::~RouteTimer() {
    if (dismissed_) return;
    const double seconds = secondsSince(started_);
    const std::string status = std::to_string(res_.status);
    const std::string_view route = route_.empty() ? std::string_view("unmatched") : route_;
    auto& registry = Registry::global();
    registry
        .counter("airstrafe_http_requests_total", "Requests dispatched, by route, method and status",
                 {{"route", route}, {"method", methodLabel(method_)}, {"status", status}})
        .add();
    registry
        .histogram("airstrafe_http_request_duration_seconds", "Time the route's handler took, by route",
                   {{"route", route}})
        .observe(seconds);
}

void countAnswer(int status) {
    Registry::global()
        .counter("airstrafe_http_responses_total",
                 "Answers written, by status (the transport's own included)",
                 {{"status", std::to_string(status)}})
        .add();
}

}  // namespace server::metrics
