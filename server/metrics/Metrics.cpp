#include "server/metrics/Metrics.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace server::metrics {

namespace {

constexpr double kLatencyBuckets[] = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                      0.1,    0.25,  0.5,    1,     2.5,  5,     10};

std::string number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buf[32];
    // Plain decimals where they stay short ("0.0005", not "5e-04").
    const double magnitude = std::fabs(v);
    const bool plain = v == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    const auto end = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr
                           : std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

// {a="x",b="y"}, or "" without labels: the series' key and its text.
std::string labelText(const Labels& labels) {
    if (labels.empty()) return {};
    std::string text = "{";
    for (const auto& [name, value] : labels) {
        if (text.size() > 1) text += ',';
        text += name;
        text += "=\"";
        text += escapeLabelValue(value);
        text += '"';
    }
    text += '}';
    return text;
}

std::string withLabel(const std::string& labels, std::string_view name, std::string_view value) {
    std::string extra = std::string(name) + "=\"" + std::string(value) + "\"";
    if (labels.empty()) return "{" + extra + "}";
    return labels.substr(0, labels.size() - 1) + "," + extra + "}";
}

// HELP text: backslash and line feed escaped.
std::string escapeHelp(std::string_view help) {
    std::string out;
    for (char c : help) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string escapeLabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::span<const double> latencyBuckets() {
    return kLatencyBuckets;
}

Histogram::Histogram(std::span<const double> bounds)
    : bounds_(bounds.begin(), bounds.end()), buckets_(new std::atomic<std::uint64_t>[bounds.size() + 1]) {
    for (std::size_t i = 0; i <= bounds_.size(); ++i) buckets_[i].store(0, std::memory_order_relaxed);
}

void Histogram::observe(double seconds) {
    if (!(seconds >= 0)) seconds = 0;  // NaN and clock steps count as instant
    const auto at = std::lower_bound(bounds_.begin(), bounds_.end(), seconds) - bounds_.begin();
    buckets_[static_cast<std::size_t>(at)].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
    sumNanos_.fetch_add(static_cast<std::uint64_t>(std::llround(seconds * 1e9)), std::memory_order_relaxed);
}

struct Registry::Watched {
    std::mutex mutex;
    bool alive = true;
    std::function<double()> read;
    std::string labels;
};

struct Registry::Family {
    std::string name, help;
    const char* type;
    struct Series {
        std::unique_ptr<Counter> counter;
        std::unique_ptr<Histogram> histogram;
    };
    std::map<std::string, Series, std::less<>> series;  // by label text
    std::vector<std::shared_ptr<Watched>> watched;
};

GaugeHandle& GaugeHandle::operator=(GaugeHandle&& other) noexcept {
    if (this != &other) {
        GaugeHandle gone(std::move(*this));
        watched_ = std::move(other.watched_);
    }
    return *this;
}

GaugeHandle::~GaugeHandle() {
    if (!watched_) return;
    std::lock_guard lock(watched_->mutex);  // waits for a scrape reading it now
    watched_->alive = false;
    watched_->read = nullptr;
}

Registry::Registry() = default;
Registry::~Registry() = default;

Registry& Registry::global() {
    static Registry* registry = new Registry;  // never destroyed: servers may scrape while the process exits
    return *registry;
}

Registry::Family& Registry::family(std::string_view name, std::string_view help, const char* type) {
    auto found = families_.find(name);
    if (found == families_.end()) {
        auto made = std::make_unique<Family>();
        made->name = name;
        made->help = help;
        made->type = type;
        found = families_.emplace(std::string(name), std::move(made)).first;
    }
    return *found->second;
}

Counter& Registry::counter(std::string_view name, std::string_view help, const Labels& labels) {
    const std::string key = labelText(labels);
    {
        std::shared_lock lock(mutex_);
        if (auto f = families_.find(name); f != families_.end())
            if (auto s = f->second->series.find(key); s != f->second->series.end() && s->second.counter)
                return *s->second.counter;
    }
    std::unique_lock lock(mutex_);
    auto& series = family(name, help, "counter").series[key];
    if (!series.counter) series.counter = std::make_unique<Counter>();
    return *series.counter;
}

Histogram& Registry::histogram(std::string_view name, std::string_view help, const Labels& labels,
                               std::span<const double> bounds) {
    const std::string key = labelText(labels);
    {
        std::shared_lock lock(mutex_);
        if (auto f = families_.find(name); f != families_.end())
            if (auto s = f->second->series.find(key); s != f->second->series.end() && s->second.histogram)
                return *s->second.histogram;
    }
    std::unique_lock lock(mutex_);
    auto& series = family(name, help, "histogram").series[key];
    if (!series.histogram) series.histogram = std::make_unique<Histogram>(bounds);
    return *series.histogram;
}

GaugeHandle Registry::gauge(std::string_view name, std::string_view help, std::function<double()> read,
                            const Labels& labels) {
    return watch(name, help, "gauge", std::move(read), labels);
}

GaugeHandle Registry::counterFrom(std::string_view name, std::string_view help, std::function<double()> read,
                                  const Labels& labels) {
    return watch(name, help, "counter", std::move(read), labels);
}

GaugeHandle Registry::watch(std::string_view name, std::string_view help, const char* type,
                            std::function<double()> read, const Labels& labels) {
    auto watched = std::make_shared<Watched>();
    watched->read = std::move(read);
    watched->labels = labelText(labels);
    std::unique_lock lock(mutex_);
    auto& f = family(name, help, type);
    std::erase_if(f.watched, [](const std::shared_ptr<Watched>& w) {
        std::lock_guard wl(w->mutex);
        return !w->alive;
    });
    f.watched.push_back(watched);
    return GaugeHandle(std::move(watched));
}

std::string Registry::render() const {
    // Gauges are read after the registry's lock is let go: their callbacks
    // take their owners' locks, and an owner may be waiting on this one.
    struct Pending {
        std::string head;
        std::string samples;
        std::string name;
        std::vector<std::shared_ptr<Watched>> watched;
    };
    std::vector<Pending> pending;
    {
        std::shared_lock lock(mutex_);
        for (const auto& [name, f] : families_) {
            Pending p;
            p.name = name;
            p.head = "# HELP " + name + " " + escapeHelp(f->help) + "\n# TYPE " + name + " " + f->type + "\n";
            for (const auto& [labels, s] : f->series) {
                if (s.counter) p.samples += name + labels + " " + std::to_string(s.counter->value()) + "\n";
                if (s.histogram) {
                    const Histogram& h = *s.histogram;
                    std::uint64_t cumulative = 0;
                    for (std::size_t i = 0; i < h.bounds().size(); ++i) {
                        cumulative += h.bucket(i);
                        p.samples += name + "_bucket" + withLabel(labels, "le", number(h.bounds()[i])) + " " +
                                     std::to_string(cumulative) + "\n";
                    }
                    cumulative += h.bucket(h.bounds().size());
                    p.samples += name + "_bucket" + withLabel(labels, "le", "+Inf") + " " +
                                 std::to_string(cumulative) + "\n";
                    p.samples += name + "_sum" + labels + " " + number(h.sum()) + "\n";
                    p.samples += name + "_count" + labels + " " + std::to_string(cumulative) + "\n";
                }
            }
            p.watched = f->watched;
            pending.push_back(std::move(p));
        }
    }
    std::string out;
    for (auto& p : pending) {
        std::map<std::string, double> sums;  // owners of one series add up
        for (const auto& w : p.watched) {
            std::lock_guard lock(w->mutex);
            if (w->alive && w->read) sums[w->labels] += w->read();
        }
        if (p.samples.empty() && sums.empty()) continue;
        out += p.head;
        out += p.samples;
        for (const auto& [labels, v] : sums) out += p.name + labels + " " + number(v) + "\n";
    }
    return out;
}

}  // namespace server::metrics
