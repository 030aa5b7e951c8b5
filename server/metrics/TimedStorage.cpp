#include "server/metrics/TimedStorage.h"

#include "server/metrics/Metrics.h"

namespace server::metrics {

namespace {

class TimedStorage final : public Storage {
public:
    TimedStorage(std::unique_ptr<Storage> inner, const std::string& backend)
        : inner_(std::move(inner)),
          statements_(Registry::global().histogram("airstrafe_storage_seconds",
                                                   "Time of storage statements and whole transactions",
                                                   {{"backend", backend}, {"kind", "statement"}})),
          transactions_(Registry::global().histogram("airstrafe_storage_seconds",
                                                     "Time of storage statements and whole transactions",
                                                     {{"backend", backend}, {"kind", "transaction"}})),
          failures_(Registry::global().counter("airstrafe_storage_failures_total", "Statements that failed",
                                               {{"backend", backend}})) {}

    SqlResult execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        const auto started = std::chrono::steady_clock::now();
        SqlResult result = inner_->execute(sql, params);
        statements_.observe(secondsSince(started));
        if (!result.ok) failures_.add();
        return result;
    }

    bool transaction(const std::function<bool(Storage&)>& body) override {
        const auto started = std::chrono::steady_clock::now();
        const bool ok = inner_->transaction(body);
        transactions_.observe(secondsSince(started));  // false may be the body's own roll-back: no failure
        return ok;
    }

private:
    std::unique_ptr<Storage> inner_;
    Histogram& statements_;
    Histogram& transactions_;
    Counter& failures_;
};

}  // namespace

std::unique_ptr<Storage> timedStorage(std::unique_ptr<Storage> inner, std::string backend) {
    if (!inner) return inner;
    return std::make_unique<TimedStorage>(std::move(inner), backend);
}

}  // namespace server::metrics
