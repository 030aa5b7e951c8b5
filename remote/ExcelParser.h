// The remote configuration reader and server clock of a scene.
//
// Configuration: a downloading instance (mapparser false, network up) fetches
// the file from `url`, parses it, keeps it in `configkeys` and stores a copy
// in the preference store; other instances (map scenes, offline starts) read
// that copy. A download that fails (network error, error status, empty body)
// never replaces the stored copy: the instance then reads it as an offline
// start would.
//
// Server time: every frame, if no time request is in flight (or the last one
// has been pending for more than 3 s), a GET to the time source starts; the
// text of its "date" header becomes the server time.
#pragma once

#include "platform/engine/Component.h"
#include "remote/ConfigLookup.h"
#include "remote/ConfigParser.h"

#include <optional>
#include <string>
#include <vector>

namespace remote {

class ExcelParser : public engine::Component, public ConfigLookup {
public:
    // A time request pending longer than this is given up for a new one.
    static constexpr float kTimeRequestPatience = 3.0f;

    ExcelParser();

    std::string url;                     // where the configuration is downloaded from
    std::string timeUrl;                 // the time source
    std::optional<std::string> netTime;  // "date" header of the last time answer
    std::vector<configvals> configkeys;  // a scene may pre-fill it
    bool mapparser = true;               // true: never download, read the stored copy
    bool readstate = false;              // a configuration has been stored
    bool timestate = false;              // a time request is in flight
    float connectlosttimer = 0.0f;       // seconds since the last time request started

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
};

}  // namespace remote
