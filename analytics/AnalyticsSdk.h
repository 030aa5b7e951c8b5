// The analytics SDK as the game sees it: an instance that may be absent, a
// notice when it has been activated, and event and error reports. The
// analytics event queue (AnalyticsQueue.h) is its only caller; the real
// instance (ServerAnalyticsSdk.h) hands reports to airstrafe-server.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace analytics {

using EventParams = std::map<std::string, std::string>;

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    // `done` runs once, on the main thread, when the SDK is ready to take
    // reports (at once on a later frame when it already is).
    virtual void onActivated(std::function<void()> done) = 0;
    virtual void reportEvent(const std::string& name, const EventParams& params) = 0;
    virtual void reportError(const std::string& condition, const std::string& detail) = 0;
};

// The process-wide instance; nullptr until one is installed.
AnalyticsSdk* sdk();
// Installs an instance (nullptr removes it); returns the previous one.
std::unique_ptr<AnalyticsSdk> setSdk(std::unique_ptr<AnalyticsSdk> instance);

}  // namespace analytics
