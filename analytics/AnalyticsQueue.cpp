/*
 * Buffers event and error reports in static storage and passes them one by one to the installed
 * SDK. Event and Error fill records taken from the pool, and update drains the front of the queue
 * through send. Sending needs an installed SDK, its activation notice and an expired countdown.
 * The notice is requested once, in awake, from the SDK present then, so the SDK has to be
 * installed first.
 */
#include "analytics/AnalyticsQueue.h"

#include "platform/engine/Engine.h"

#include <utility>

namespace analytics {

namespace {
std::unique_ptr<AnalyticsSdk>& instance() {
    static std::unique_ptr<AnalyticsSdk> sdk;
    return sdk;
}
}  // namespace

AnalyticsSdk* sdk() { return instance().get(); }

std::unique_ptr<AnalyticsSdk> setSdk(std::unique_ptr<AnalyticsSdk> next) {
    // After the swap, next holds the former instance, so the new one is already in place when the
    // caller drops the old.
    std::swap(instance(), next);
    return next;
}

std::deque<std::unique_ptr<AnalyticsRecord>> AnalyticsQueue::Queue;
std::deque<std::unique_ptr<AnalyticsRecord>> AnalyticsQueue::SendedClasses;

void AnalyticsQueue::reset() {
    Queue.clear();
    SendedClasses.clear();
}

std::unique_ptr<AnalyticsRecord> AnalyticsQueue::takeRecord() {
    if (SendedClasses.empty()) return std::make_unique<AnalyticsRecord>();
    std::unique_ptr<AnalyticsRecord> r = std::move(SendedClasses.front());
    SendedClasses.pop_front();
    // Type keeps its old value here; both callers set it.
    r->Label.clear();
    r->EventDic.clear();
    return r;
}

void AnalyticsQueue::Event(const std::string& l1, const std::string& l2, const std::string& l3) {
    std::unique_ptr<AnalyticsRecord> r = takeRecord();
    r->Label = l1;
    r->Type = Types::Event;
    // Event("jump", "", "") stores the single entry "event" = "event".
    r->EventDic[l2.empty() ? kEmptyParam : l2] = l3.empty() ? kEmptyParam : l3;
    Queue.push_back(std::move(r));
}

void AnalyticsQueue::Error(const std::string& condition, const std::string& error) {
    const std::string c = condition.empty() ? kUnknownCondition : condition;
    const std::string e = error.empty() ? kNoInfo : error;
    // Only waiting records are compared, so an error already sent can be queued again.
    for (const auto& waiting : Queue) {
        if (waiting->Type != Types::Error || waiting->Label != c) continue;
        auto it = waiting->EventDic.find("error");
        if (it != waiting->EventDic.end() && it->second == e) return;
    }
    std::unique_ptr<AnalyticsRecord> r = takeRecord();
    r->Label = c;
    r->Type = Types::Error;
    r->EventDic["error"] = e;
    Queue.push_back(std::move(r));
}

void AnalyticsQueue::awake() {
    countdown_ = SendingTimer;
    alive_ = std::make_shared<bool>(true);
    if (AnalyticsSdk* s = sdk()) {
        // The callback holds a weak pointer because a shared one would keep the token alive past
        // onDestroy and let a late notice write through a dead this.
        std::weak_ptr<bool> alive = alive_;
        s->onActivated([this, alive] {
            if (alive.lock()) Activated = true;
        });
    }
}

void AnalyticsQueue::onDestroy() { alive_.reset(); }

void AnalyticsQueue::update() {
    // Sending comes before the subtraction: with a 1 s timer and 0.25 s frames, the first four
    // updates bring the countdown to 0 and the fifth sends.
    send();
    // Real time: a paused map (a tiny time scale) does not hold the reports back.
    countdown_ -= engine().time().unscaledDeltaTime();
}

void AnalyticsQueue::send() {
    AnalyticsSdk* s = sdk();
    if (!s || !Activated || countdown_ > 0.0f) return;
    // The timer restarts even when nothing waits, so a report entering an empty queue may wait a
    // full interval.
    countdown_ = SendingTimer;
    if (Queue.empty()) return;
    std::unique_ptr<AnalyticsRecord> r = std::move(Queue.front());
    Queue.pop_front();
    if (!r->Label.empty()) {
        if (r->Type == Types::Error)
            s->reportError(r->Label, r->EventDic["error"]);
        else
            s->reportEvent(r->Label, r->EventDic);
    }
    SendedClasses.push_back(std::move(r));
}

}  // namespace analytics
