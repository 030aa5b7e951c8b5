// The first rows of each board, kept for a moment: a popular board is read
// many times a second, and every read would walk the same index rows under
// the storage's lock. A score report or a name change through this server
// drops what it touches at once, so its own players see their change on the
// next read; changes made through other servers on the same database show
// within kFreshFor (and the moment one read of the rows takes).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server::games {

class TopListCache {
public:
    struct Row {
        std::string name;
        std::int64_t scoreMs = 0;
    };
    using Rows = std::vector<Row>;
    using Load = std::function<std::optional<Rows>()>;
    static constexpr std::chrono::milliseconds kFreshFor{1000};

    // The board's rows: the kept ones while fresh (or while another
    // request reads them again), else those `load` reads (kept for the
    // next reads). nullptr when `load` fails.
    std::shared_ptr<const Rows> get(const std::string& board, const Load& load);
    // The kept rows get() would answer without reading, or nullptr when
    // get() would read them (none kept, or old and nobody reading them).
    std::shared_ptr<const Rows> kept(const std::string& board);
    void dropBoard(const std::string& board);
    void dropAll();

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::shared_ptr<const Rows> rows;
        Clock::time_point loaded;
        bool reloading = false;  // a request is reading the rows again
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // only boards the server knows
    // Counts drops: rows read before a drop are not kept after it.
    std::uint64_t generation_ = 0;
};

}  // namespace server::games
