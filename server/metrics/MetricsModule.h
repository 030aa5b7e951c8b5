// GET /metrics: every figure of metrics::Registry in the Prometheus text
// format, for an operator's monitoring. Who may read it is the "metrics"
// section of server-settings.json:
//   "access": "loopback" (default) answers callers on this machine only,
//             "token" answers whoever sends "Authorization: Bearer <token>",
//             "off" serves no /metrics at all;
//   "token":  at least 16 characters, for "token".
// Besides the counters other modules keep, it reads at scrape time the
// process's CPU, memory and open files, the CPU of finished verifier
// processes, and the analytics events that clients report they dropped.
#pragma once

#include "server/ServerModule.h"
#include "server/metrics/Metrics.h"

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct MetricsAccess {
    enum class Mode { Loopback, Token, Off } mode = Mode::Loopback;
    std::string token;
};

// Reads the "metrics" section; false with `error` naming the file and key.
bool loadMetricsAccess(const std::filesystem::path& file, MetricsAccess& access, std::string& error);

// Whether a caller may read /metrics: 127.0.0.0/8 and ::1 (also as
// ::ffff:127.x) are loopback; a token compares in constant time.
bool metricsAllowed(const MetricsAccess& access, std::string_view remoteAddr, std::string_view authorization);

class MetricsModule final : public ServerModule {
public:
    std::string name() const override { return "metrics"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    MetricsAccess access_;
    std::vector<metrics::GaugeHandle> gauges_;
};

}  // namespace server
