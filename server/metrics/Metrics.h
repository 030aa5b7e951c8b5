// The server's figures for an operator's monitoring, in the Prometheus text
// format (GET /metrics, MetricsModule.h). One registry per process: every
// server in it adds to the same series, as a Prometheus client library's
// default registry does. Counters and histograms are found by name and
// labels and then updated with atomics; gauges are read at scrape time
// from the code that owns the figure, through a callback that lives as
// long as its GaugeHandle.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::metrics {

using Labels = std::vector<std::pair<std::string_view, std::string_view>>;

class Counter {
public:
    void add(std::uint64_t n = 1) { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

// Cumulative buckets over fixed upper bounds (seconds), plus count and sum.
class Histogram {
public:
    explicit Histogram(std::span<const double> bounds);
    void observe(double seconds);
    std::span<const double> bounds() const { return bounds_; }
    std::uint64_t bucket(std::size_t i) const { return buckets_[i].load(std::memory_order_relaxed); }
    std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }
    double sum() const { return static_cast<double>(sumNanos_.load(std::memory_order_relaxed)) * 1e-9; }

private:
    std::vector<double> bounds_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> buckets_;  // per bound, not cumulative
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> sumNanos_{0};
};

// Latency buckets from 0.5 ms to 10 s.
std::span<const double> latencyBuckets();

class GaugeHandle;

class Registry {
public:
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    // The process's registry.
    static Registry& global();

    // The series of `name` with these labels, made on first use. Names and
    // label names are the code's own; label values are escaped.
    Counter& counter(std::string_view name, std::string_view help, const Labels& labels = {});
    Histogram& histogram(std::string_view name, std::string_view help, const Labels& labels = {},
                         std::span<const double> bounds = latencyBuckets());
    // A figure read at every scrape while the handle lives; series of one
    // name and labels from several owners are added up.
    [[nodiscard]] GaugeHandle gauge(std::string_view name, std::string_view help,
                                    std::function<double()> read, const Labels& labels = {});
    // Like gauge(), typed as a counter: a total kept elsewhere.
    [[nodiscard]] GaugeHandle counterFrom(std::string_view name, std::string_view help,
                                          std::function<double()> read, const Labels& labels = {});

    // Every series, text format 0.0.4.
    std::string render() const;

    struct Watched;

private:
    struct Family;
    Family& family(std::string_view name, std::string_view help, const char* type);
    GaugeHandle watch(std::string_view name, std::string_view help, const char* type,
                      std::function<double()> read, const Labels& labels);

    mutable std::shared_mutex mutex_;
    std::map<std::string, std::unique_ptr<Family>, std::less<>> families_;
};

class GaugeHandle {
public:
    GaugeHandle() = default;
    explicit GaugeHandle(std::shared_ptr<Registry::Watched> watched) : watched_(std::move(watched)) {}
    GaugeHandle(GaugeHandle&&) = default;
    GaugeHandle& operator=(GaugeHandle&& other) noexcept;
    ~GaugeHandle();  // the figure is no longer read once this returns

private:
    std::shared_ptr<Registry::Watched> watched_;
};

// Seconds since `start`, for Histogram::observe.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Escapes a label value: backslash, double quote and line feed.
std::string escapeLabelValue(std::string_view value);

}  // namespace server::metrics
