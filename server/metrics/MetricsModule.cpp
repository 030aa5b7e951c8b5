#include "server/metrics/MetricsModule.h"

#include "server/ServerSettingsFile.h"
#include "server/Storage.h"

#include <openssl/crypto.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace {

constexpr std::size_t kMinTokenLength = 16;

double cpuSeconds(int who) {
    rusage use{};
    if (::getrusage(who, &use) != 0) return 0;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double openFiles() {
    std::error_code ec;
    double n = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
        ++n;
    return n;
}

bool isLoopback(std::string_view addr) {
    if (addr.starts_with("::ffff:")) addr.remove_prefix(7);
    return addr.starts_with("127.") || addr == "::1";
}

// Figures of the whole process, however many servers it runs: watched once.
void watchProcess() {
    static const std::vector<metrics::GaugeHandle> handles = [] {
        auto& registry = metrics::Registry::global();
        std::vector<metrics::GaugeHandle> h;
        h.push_back(registry.counterFrom("process_cpu_seconds_total", "CPU time of the server process",
                                         [] { return cpuSeconds(RUSAGE_SELF); }));
        h.push_back(registry.gauge("process_resident_memory_bytes", "Resident memory of the server process",
                                   [] { return residentBytes(); }));
        h.push_back(registry.gauge("process_open_fds", "Open file descriptors of the server process",
                                   [] { return openFiles(); }));
        // The server's only children are verifiers: their CPU is what proofs cost.
        h.push_back(registry.counterFrom("airstrafe_verifier_cpu_seconds_total",
                                         "CPU time of finished verifier processes (score proofs)",
                                         [] { return cpuSeconds(RUSAGE_CHILDREN); }));
        return h;
    }();
}

}  // namespace

bool loadMetricsAccess(const std::filesystem::path& file, MetricsAccess& access, std::string& error) {
    nlohmann::json section;
    if (!readSettingsSection(file, "metrics", section, error)) return false;
    if (section.is_null()) return true;
    MetricsAccess read;
    for (const auto& [key, value] : section.items()) {
        if (key == "access") {
            if (value == "loopback")
                read.mode = MetricsAccess::Mode::Loopback;
            else if (value == "token")
                read.mode = MetricsAccess::Mode::Token;
            else if (value == "off")
                read.mode = MetricsAccess::Mode::Off;
            else
                return error =
                           file.string() + ": \"metrics.access\" must be \"loopback\", \"token\" or \"off\"",
                       false;
        } else if (key == "token") {
            if (!value.is_string() || value.get<std::string>().size() < kMinTokenLength)
                return error = file.string() + ": \"metrics.token\" must be a text of at least " +
                               std::to_string(kMinTokenLength) + " characters",
                       false;
            read.token = value.get<std::string>();
        } else {
            return error = file.string() + ": unknown setting \"metrics." + key + "\"", false;
        }
    }
    if (read.mode == MetricsAccess::Mode::Token && read.token.empty())
        return error = file.string() + ": \"metrics.access\" is \"token\" but \"metrics.token\" is not set",
               false;
    access = std::move(read);
    return true;
}

bool metricsAllowed(const MetricsAccess& access, std::string_view remoteAddr,
                    std::string_view authorization) {
    switch (access.mode) {
        case MetricsAccess::Mode::Off:
            return false;
        case MetricsAccess::Mode::Loopback:
            return isLoopback(remoteAddr);
        case MetricsAccess::Mode::Token: {
            constexpr std::string_view scheme = "Bearer ";
            if (!authorization.starts_with(scheme)) return false;
            const std::string_view given = authorization.substr(scheme.size());
            return given.size() == access.token.size() &&
                   CRYPTO_memcmp(given.data(), access.token.data(), given.size()) == 0;
        }
    }
    return false;
}

bool MetricsModule::open(ModuleContext& context, std::string& error) {
    if (!loadMetricsAccess(context.settingsFile, access_, error)) return false;
    watchProcess();
    auto& registry = metrics::Registry::global();
    Storage* storage = &context.storage;
    gauges_.push_back(registry.gauge(
        "airstrafe_analytics_dropped_events",
        "Analytics events the clients report they dropped, all clients together", [storage] {
            SqlResult r = storage->execute("SELECT COALESCE(SUM(dropped), 0) FROM analytics_clients");
            return r.ok && !r.rows.empty() ? static_cast<double>(sqlInt(r.rows[0][0])) : 0.0;
        }));
    return true;
}

void MetricsModule::addRoutes(HttpRouter& routes) {
    if (access_.mode == MetricsAccess::Mode::Off) return;
    routes.get(
        "/metrics",
        [this](const HttpRequest& req, HttpResponse& res) {
            if (!metricsAllowed(access_, req.remoteAddr, req.header("Authorization"))) {
                if (access_.mode == MetricsAccess::Mode::Token) {
                    res.setHeader("WWW-Authenticate", "Bearer");
                    res.text(401, "a metrics token is needed\n");
                } else {
                    res.text(403, "metrics are served to this machine only\n");
                }
                return;
            }
            res.status = 200;
            res.contentType = "text/plain; version=0.0.4; charset=utf-8";
            res.body = metrics::Registry::global().render();
        },
        RouteOptions{.maxBody = 0});
}

}  // namespace server
