// The HTTP figures, kept at the two places every request passes: the router's
// dispatch (per route: count by status, latency) and the transport's answer
// (every status, including those the transport gives alone: 408, 413, 503).
#pragma once

#include "server/HttpMessage.h"

#include <chrono>
#include <string_view>

namespace server::metrics {

// Times one dispatch; counts it with the response's status when it ends.
// `route` is the route's path or prefix ("" when none matched), so random
// paths never make new series.
class RouteTimer {
public:
    RouteTimer(std::string_view method, std::string_view route, const HttpResponse& res)
        : method_(method), route_(route), res_(res), started_(std::chrono::steady_clock::now()) {}
    ~RouteTimer();
    RouteTimer(const RouteTimer&) = delete;
    RouteTimer& operator=(const RouteTimer&) = delete;
    // Counts nothing: the dispatch handed the request on unanswered.
    void dismiss() { dismissed_ = true; }

private:
    std::string_view method_, route_;
    const HttpResponse& res_;
    std::chrono::steady_clock::time_point started_;
    bool dismissed_ = false;
};

void countAnswer(int status);

}  // namespace server::metrics
