// The analytics event queue. Game code reports events and errors at any
// moment (also before the SDK is active) through the static Event / Error;
// each report waits in Queue until the sending component, once the SDK has
// announced its activation, hands it over: at most one record per
// SendingTimer seconds, oldest first. Sent records go back to the pool
// SendedClasses and are reused. The queue and pool are static, so reports
// survive scene loads; nothing is stored on the device. Main thread only.
//
// The sending component sits on one carried-over object (app/ClientSession).
#pragma once

#include "analytics/AnalyticsSdk.h"
#include "platform/engine/Component.h"

#include <deque>
#include <memory>
#include <string>

namespace analytics {

enum class Types { Event = 0, Error = 1 };

struct AnalyticsRecord {
    std::string Label;  // event name, or the error condition
    Types Type = Types::Event;
    EventParams EventDic;  // the event's parameters; an error's single "error" entry
};

class AnalyticsQueue : public engine::Component {
public:
    // Defaults filled in for empty texts.
    static constexpr const char* kEmptyParam = "event";
    static constexpr const char* kUnknownCondition = "Unknown custom error";
    static constexpr const char* kNoInfo = "No Info";

    // Queues the event l1 with the one parameter l2 = l3.
    static void Event(const std::string& l1, const std::string& l2, const std::string& l3);
    // Queues an error report unless the same condition and detail already wait.
    static void Error(const std::string& condition, const std::string& error);

    static std::deque<std::unique_ptr<AnalyticsRecord>> Queue;          // oldest first
    static std::deque<std::unique_ptr<AnalyticsRecord>> SendedClasses;  // kept spelling; pool of sent records
    // Empties both (tests, a new session).
    static void reset();

    bool Activated = false;
    float SendingTimer = 1.0f;  // seconds between two sends

    void awake() override;
    void update() override;
    void onDestroy() override;

    float countdown() const { return countdown_; }

private:
    static std::unique_ptr<AnalyticsRecord> takeRecord();
    void send();
    float countdown_ = 0.0f;
    std::shared_ptr<bool> alive_;  // activation notices that arrive after destruction are dropped
};

}  // namespace analytics
