// Kept name: see docs/NAMES.md.
// The remote configuration reader and server clock of a scene.
//
// Configuration: a downloading instance (mapparser false, network up) fetches
// the file from `url`, parses it, keeps it in `configkeys` and stores a copy
// in the preference store; other instances (map scenes, offline starts) read
// that copy. A download that fails (network error, error status, empty body)
// never replaces the stored copy: the instance then reads it as an offline
// start would.
//
// Server time: a GET to the time source on the first frame, then one per
// refresh interval; between answers the last "date" header is advanced by
// the monotonic clock, so the clock stays trusted without a request every
// frame (a million clients polling continuously would flood the server). A
// failed request reads as "error" until the next success and is retried
// sooner, with a doubling back-off.
#pragma once

#include "platform/engine/Component.h"
#include "remote/ConfigLookup.h"
#include "remote/ConfigParser.h"
#include "remote/ServerClock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace remote {

class ExcelParser : public engine::Component, public ConfigLookup {
public:
    // Real seconds between time requests while they succeed.
    static constexpr double kTimeRefreshSeconds = 60.0;
    // After a failure: the first retry, doubled per failure up to the cap.
    static constexpr double kTimeRetryFirstSeconds = 1.0;
    static constexpr double kTimeRetryMaxSeconds = 30.0;
    // A time request gives up after this; a failure then.
    static constexpr double kTimeRequestTimeoutSeconds = 10.0;

    ExcelParser();

    std::string url;                     // where the configuration is downloaded from
    std::string timeUrl;                 // the time source
    std::optional<std::string> netTime;  // "date" header of the last time answer
    std::vector<configvals> configkeys;  // a scene may pre-fill it
    bool mapparser = true;               // true: never download, read the stored copy
    bool readstate = false;              // a configuration has been stored
    bool downloadEnded = false;          // the download finished, stored or not
    bool timestate = false;              // a time request is in flight
    float connectlosttimer = 0.0f;       // seconds since the last time request started
    double timeRefreshSeconds = kTimeRefreshSeconds;
    // The monotonic clock (tests replace it).
    std::function<ServerClock::TimePoint()> monotonicNow = [] { return std::chrono::steady_clock::now(); };

    void start() override;
    void update() override;

    // The value at `valnum` of the first key named `keyname`; the last value
    // (with a log line) when `valnum` is out of range; empty when there is no
    // such key or it has no values.
    std::string GetValueByKey(const std::string& keyname, int valnum) override;
    // The server time text, or "error" while none is known.
    std::string GetServTime() const;

    engine::Routine loadconfigs(std::string from);
    engine::Routine GetInternetTime();

private:
    // Start steps 2 and 3: read the stored copy, or store the scene's list.
    void useStoredCopy();
    void storeCurrent();
    bool startedOnce_ = false;
    ServerClock clock_;
    int timeFailures_ = 0;
    std::optional<ServerClock::TimePoint> nextTimeRequest_;  // unset: at once
};

}  // namespace remote
