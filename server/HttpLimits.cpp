#include "server/HttpLimits.h"

#include "server/ServerSettingsFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <thread>
#include <variant>

namespace server {

namespace {

// hardware_concurrency() may return 0 when the count is unknown; the result is at least 1.
int hardwareThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// One settings key: its name in the file, the field, and the range allowed.
struct Key {
    const char* name;
    // The alternative held also tells the loader whether the setting must be a whole number.
    std::variant<int ServerLimits::*, std::size_t ServerLimits::*, double ServerLimits::*> field;
    double min;
    double max;
};

constexpr double kDay = 24 * 3600;

const Key kKeys[] = {
    {"io_threads", &ServerLimits::ioThreads, 0, 1024},
    {"worker_threads", &ServerLimits::workerThreads, 0, 1024},
    {"max_queued_requests", &ServerLimits::maxQueuedRequests, 1, 1e6},
    {"max_connections", &ServerLimits::maxConnections, 1, 1e7},
    {"max_connections_per_address", &ServerLimits::maxConnectionsPerAddress, 0, 1e7},
    {"listen_backlog", &ServerLimits::listenBacklog, 1, 65535},
    {"max_target_bytes", &ServerLimits::maxTargetBytes, 64, 1 << 20},
    {"max_header_bytes", &ServerLimits::maxHeaderBytes, 1024, 16 << 20},
    {"max_header_count", &ServerLimits::maxHeaderCount, 1, 1e5},
    {"max_body_bytes_in_flight", &ServerLimits::maxBodyBytesInFlight, 64 << 10, 1LL << 40},
    {"request_timeout_seconds", &ServerLimits::requestTimeoutSeconds, 0.05, kDay},
    {"idle_timeout_seconds", &ServerLimits::idleTimeoutSeconds, 0.05, kDay},
    {"write_timeout_seconds", &ServerLimits::writeTimeoutSeconds, 0.05, kDay},
    {"max_keep_alive_requests", &ServerLimits::maxKeepAliveRequests, 1, 1e9},
};

double valueOf(const ServerLimits& limits, const Key& key) {
    return std::visit([&](auto member) { return static_cast<double>(limits.*member); }, key.field);
}

std::string rangeText(const Key& key) {
    std::ostringstream out;
    out << "\"" << key.name << "\" must be from " << key.min << " to " << key.max;
    return out.str();
}

}  // namespace

int ServerLimits::resolvedIoThreads() const { return ioThreads > 0 ? ioThreads : std::max(2, hardwareThreads()); }

// Few by default: measured on 15 hardware threads, the configuration route
// through the pool served 183,000 requests/s with 2 workers, 148,000 with 4
// and 30,000 with 15 (threads waking each other), and the SQLite storage
// takes one request at a time anyway. Four leave room for a slow handler.
int ServerLimits::resolvedWorkerThreads() const { return workerThreads > 0 ? workerThreads : 4; }

std::string ServerLimits::check() const {
    for (const Key& key : kKeys) {
        const double v = valueOf(*this, key);
        // Written as a negated "in range" so that NaN, which fails every comparison, is refused
        // too.
        if (!(v >= key.min && v <= key.max)) return rangeText(key);
    }
    if (maxTargetBytes >= maxHeaderBytes) return "\"max_target_bytes\" must be below \"max_header_bytes\"";
    return {};
}

bool loadServerLimits(const std::filesystem::path& file, ServerLimits& limits, std::string& error) {
    nlohmann::json section;
    if (!readSettingsSection(file, "http", section, error)) return false;
    if (section.is_null()) return true;
    // Work on a copy: a bad key halfway through the file must not leave the caller with half of
    // the settings.
    ServerLimits read = limits;
    for (const auto& [name, value] : section.items()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) {
            error = file.string() + ": unknown setting \"http." + name + "\"";
            return false;
        }
        if (!value.is_number()) {
            error = file.string() + ": \"http." + name + "\" must be a number";
            return false;
        }
        const double v = value.get<double>();
        const bool whole = !std::holds_alternative<double ServerLimits::*>(key->field);
        // For a whole-number key 2.0 passes, but 2.5 is refused because its floor is 2; a time-out
        // may be 2.5.
        if (!(v >= key->min && v <= key->max) || (whole && v != std::floor(v))) {
            error = file.string() + ": " + rangeText(*key) + (whole ? " (a whole number)" : "");
            return false;
        }
        std::visit([&](auto member) { read.*member = static_cast<std::remove_reference_t<decltype(read.*member)>>(v); },
                   key->field);
    }
    // Limits that depend on each other can be judged only after all keys are read:
    // max_target_bytes of 40000 is within its own range, yet fails against the default
    // max_header_bytes of 32768.
    if (const std::string problem = read.check(); !problem.empty()) {
        error = file.string() + ": " + problem;
        return false;
    }
    limits = read;
    return true;
}

}  // namespace server
