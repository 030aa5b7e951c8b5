// What one airstrafe-server process allows each client and all of them
// together: thread counts, connection caps, request sizes and time-outs.
// Every limit is answered the way HTTP has it (400, 408, 413, 414, 431,
// 503) and keeps the server's memory bounded whatever a client sends.
// The operator sets them in <data>/server-settings.json ("http" section);
// docs/operating.md explains each one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace server {

struct ServerLimits {
    int ioThreads = 0;      // network threads (0: one per hardware thread, at least 2)
    int workerThreads = 0;  // threads running handlers that may block (0: 4)
    int maxQueuedRequests = 1024;  // requests waiting for a worker; beyond: 503

    int maxConnections = 4096;            // open connections in total; beyond: 503 and close
    int maxConnectionsPerAddress = 512;   // from one remote address (0: no cap); beyond: 503 and close
    int listenBacklog = 1024;             // connections the kernel queues before accept

    std::size_t maxTargetBytes = 8 * 1024;   // request target (path and query); beyond: 414
    std::size_t maxHeaderBytes = 32 * 1024;  // request line and headers together; beyond: 431
    int maxHeaderCount = 100;                // header fields; beyond: 431
    // Bodies are capped per route (RouteOptions::maxBody): 413, decided from
    // Content-Length before the body is read, chunked bodies as they arrive.
    // All bodies being read or handled at once: a body past it is refused
    // with 503 before it is read.
    std::size_t maxBodyBytesInFlight = 128u << 20;

    double requestTimeoutSeconds = 10;  // a whole request, from its first byte; beyond: 408 and close
    double idleTimeoutSeconds = 10;     // keep-alive wait for the next request; beyond: close
    double writeTimeoutSeconds = 10;    // an answer that makes no progress; beyond: close
    int maxKeepAliveRequests = 1000;    // requests on one connection; the last is answered "Connection: close"

    // Thread counts with 0 resolved for this machine.
    int resolvedIoThreads() const;
    int resolvedWorkerThreads() const;
    // "" when every value is in range, else what is wrong.
    std::string check() const;
};

// Reads the "http" section of a settings file over `limits` (keys left out
// keep their value). A missing file is no error. False with `error` naming
// the file and the key when the file is not valid JSON, a key is unknown or
// a value is out of range.
bool loadServerLimits(const std::filesystem::path& file, ServerLimits& limits, std::string& error);

inline constexpr const char* kServerSettingsFile = "server-settings.json";

}  // namespace server
