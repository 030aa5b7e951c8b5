// The analytics event queue in front of a recording SDK: nothing leaves
// before activation, then one record per SendingTimer seconds in order;
// the duplicate-error rule; the defaults for empty texts; SendingTimer 0.
#include "analytics/AnalyticsQueue.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

using analytics::AnalyticsQueue;

namespace {

struct Sent {
    std::string kind, name;
    analytics::EventParams params;
    friend bool operator==(const Sent&, const Sent&) = default;
};

class RecordingSdk : public analytics::AnalyticsSdk {
public:
    explicit RecordingSdk(std::vector<Sent>& sent) : sent_(sent) {}
    void onActivated(std::function<void()> done) override { activate = std::move(done); }
    void reportEvent(const std::string& name, const analytics::EventParams& params) override {
        sent_.push_back({"event", name, params});
    }
    void reportError(const std::string& condition, const std::string& detail) override {
        sent_.push_back({"error", condition, {{"error", detail}}});
    }
    std::function<void()> activate;

private:
    std::vector<Sent>& sent_;
};

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsQueue::reset();
        auto s = std::make_unique<RecordingSdk>(sent);
        sdk = s.get();
        analytics::setSdk(std::move(s));
    }
    void TearDown() override {
        analytics::setSdk(nullptr);
        AnalyticsQueue::reset();
    }
    AnalyticsQueue& makeSender(float interval) {
        // As scene data: the interval is set before the component wakes.
        engine::Engine::BuildScope scope(e);
        AnalyticsQueue& q = e.createObject("Analytics").addComponent<AnalyticsQueue>();
        q.SendingTimer = interval;
        return q;
    }
    void frames(int n, double dt) { e.runFrames(n, dt); }

    engine::Engine e;
    std::vector<Sent> sent;
    RecordingSdk* sdk = nullptr;
};

}  // namespace

TEST_F(QueueTest, ReportsWaitForActivationThenLeaveOnePerInterval) {
    AnalyticsQueue& q = makeSender(1.0f);
    AnalyticsQueue::Event("Shop", "TryBuyCase", "Knife:1");
    AnalyticsQueue::Event("Shop", "BuyCase", "Knife:1");
    AnalyticsQueue::Error("disk full", "slot 3");
    frames(240, 0.125);  // 30 s, not activated
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(AnalyticsQueue::Queue.size(), 3u);

    ASSERT_TRUE(sdk->activate);
    sdk->activate();
    EXPECT_TRUE(q.Activated);
    // The countdown ran out long ago: the first goes at once, then one per second.
    std::vector<std::size_t> sentAfter;
    for (int i = 0; i < 40; ++i) {
        frames(1, 0.125);
        sentAfter.push_back(sent.size());
    }
    EXPECT_EQ(sentAfter[0], 1u);
    EXPECT_EQ(sentAfter[7], 1u);   // 0.875 s later: still one
    EXPECT_EQ(sentAfter[8], 2u);   // 1 s later: the second
    EXPECT_EQ(sentAfter[16], 3u);
    EXPECT_EQ(sentAfter[39], 3u);
    const std::vector<Sent> expected = {
        {"event", "Shop", {{"TryBuyCase", "Knife:1"}}},
        {"event", "Shop", {{"BuyCase", "Knife:1"}}},
        {"error", "disk full", {{"error", "slot 3"}}},
    };
    EXPECT_EQ(sent, expected);
    // Sent records wait in the pool and are reused, emptied.
    EXPECT_TRUE(AnalyticsQueue::Queue.empty());
    EXPECT_EQ(AnalyticsQueue::SendedClasses.size(), 3u);
    AnalyticsQueue::Event("Shop", "", "");
    EXPECT_EQ(AnalyticsQueue::SendedClasses.size(), 2u);
    EXPECT_EQ(AnalyticsQueue::Queue.back()->EventDic, (analytics::EventParams{{"event", "event"}}));
}

TEST_F(QueueTest, NoSdkOrNoActivationSendsNothing) {
    AnalyticsQueue& q = makeSender(0.0f);
    AnalyticsQueue::Event("a", "b", "c");
    analytics::setSdk(nullptr);
    q.Activated = true;
    frames(10, 0.1);
    EXPECT_EQ(AnalyticsQueue::Queue.size(), 1u);
}

TEST_F(QueueTest, DuplicateErrorsWaitOnceAndEmptyTextsGetDefaults) {
    AnalyticsQueue& q = makeSender(0.0f);
    AnalyticsQueue::Error("lost", "x");
    AnalyticsQueue::Error("lost", "x");
    AnalyticsQueue::Error("lost", "y");  // another detail: queued
    AnalyticsQueue::Event("lost", "error", "x");  // an event is not an error
    AnalyticsQueue::Error("", "");
    AnalyticsQueue::Error("", "");
    AnalyticsQueue::Event("Shop", "", "");
    AnalyticsQueue::Event("", "p", "v");  // no label: taken out, not reported
    ASSERT_EQ(AnalyticsQueue::Queue.size(), 6u);

    q.Activated = true;
    // SendingTimer 0: one record every frame.
    for (std::size_t i = 1; i <= 6; ++i) {
        frames(1, 0.016);
        EXPECT_EQ(AnalyticsQueue::Queue.size(), 6u - i);
    }
    const std::vector<Sent> expected = {
        {"error", "lost", {{"error", "x"}}},
        {"error", "lost", {{"error", "y"}}},
        {"event", "lost", {{"error", "x"}}},
        {"error", "Unknown custom error", {{"error", "No Info"}}},
        {"event", "Shop", {{"event", "event"}}},
    };
    EXPECT_EQ(sent, expected);
    // Once sent, the same error can be queued again.
    AnalyticsQueue::Error("lost", "x");
    EXPECT_EQ(AnalyticsQueue::Queue.size(), 1u);
}
