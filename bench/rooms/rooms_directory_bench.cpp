// What the room directory costs: N room servers' directories on one
// PostgreSQL, each publishing R rooms of which a share change every
// quarter second (players coming and going). Prints JSON: how long a
// beat's transaction takes, how soon every server sees every other's
// rooms, and this process's CPU (the servers' side of it). The database's
// own CPU is measured around it by the caller (scripts/rooms-directory-bench).
//
//     rooms_directory_bench --db postgresql://... [--servers 3] [--rooms 1000] [--churn 0.1] [--seconds 10]
#include "server/rooms/RoomDirectory.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    std::string db;
    int servers = 3, rooms = 1000;
    double churn = 0.1, seconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--db") db = next();
        else if (a == "--servers") servers = std::max(1, std::stoi(next()));
        else if (a == "--rooms") rooms = std::max(1, std::stoi(next()));
        else if (a == "--churn") churn = std::clamp(std::stod(next()), 0.0, 1.0);
        else if (a == "--seconds") seconds = std::max(1.0, std::stod(next()));
        else {
            std::cout << "rooms_directory_bench --db postgresql://... [--servers N] [--rooms N] [--churn F] [--seconds S]\n";
            return a == "--help" ? 0 : 2;
        }
    }
    if (db.empty()) {
        std::cerr << "rooms_directory_bench: --db is needed\n";
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<std::unique_ptr<server::RoomDirectory>> directories;
    std::vector<std::vector<server::DirectoryRoom>> listings(servers);
    for (int s = 0; s < servers; ++s) {
        for (int r = 0; r < rooms; ++r) {
            server::DirectoryRoom room;
            room.version = "v4.2";
            room.info.name = "test_s" + std::to_string(s) + "_" + std::to_string(r);
            room.info.playerCount = 1 + r % 10;
            room.info.maxPlayers = 10;
            room.info.customProperties = {{"map", "bhop_first:bhop_first"}, {"val", "1767300000.25"}};
            listings[s].push_back(room);
        }
        auto d = std::make_unique<server::RoomDirectory>();
        d->start({.url = db, .address = "127.0.0.1:" + std::to_string(20000 + s)});
        d->publish(listings[s]);
        directories.push_back(std::move(d));
    }
    const auto t0 = Clock::now();
    const std::size_t others = static_cast<std::size_t>(servers - 1) * rooms;
    std::vector<std::uint64_t> generations(servers, 0);
    std::map<std::string, server::RemoteRoom> seen;
    std::vector<bool> complete(servers, false);
    double convergence = -1.0;
    while (convergence < 0 && Clock::now() - t0 < std::chrono::seconds(30)) {
        bool all = true;
        for (int s = 0; s < servers; ++s) {
            if (directories[s]->remoteRooms(generations[s], seen)) complete[s] = seen.size() == others;
            all = all && complete[s];
        }
        if (all) convergence = std::chrono::duration<double>(Clock::now() - t0).count();
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    std::mt19937 random(7);
    std::vector<double> beats;
    const double cpu0 = processCpu();
    const auto m0 = Clock::now();
    std::vector<std::uint64_t> beatsAtStart;
    for (auto& d : directories) beatsAtStart.push_back(d->beats());
    while (Clock::now() - m0 < std::chrono::duration<double>(seconds)) {
        for (int s = 0; s < servers; ++s) {
            const int changes = static_cast<int>(churn * rooms);
            for (int c = 0; c < changes; ++c) {
                auto& room = listings[s][random() % rooms];
                room.info.playerCount = 1 + static_cast<int>(random() % 10);
            }
            directories[s]->publish(listings[s]);
            beats.push_back(directories[s]->lastBeatSeconds());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - m0).count();
    const double cpu = processCpu() - cpu0;
    std::uint64_t beatsDone = 0;
    for (int s = 0; s < servers; ++s) beatsDone += directories[s]->beats() - beatsAtStart[s];
    std::sort(beats.begin(), beats.end());
    const auto at = [&](double q) { return beats.empty() ? 0.0 : beats[static_cast<std::size_t>(q * (beats.size() - 1))]; };
    for (auto& d : directories) d->stop();
    const nlohmann::json out = {
        {"servers", servers},
        {"rooms_per_server", rooms},
        {"changed_per_quarter_second", churn},
        {"seconds", wall},
        {"first_full_view_s", convergence},
        {"beats_per_s", beatsDone / wall},
        {"beat_ms_p50", at(0.5) * 1000.0},
        {"beat_ms_p99", at(0.99) * 1000.0},
        {"servers_cpu_cores", cpu / wall},
    };
    std::cout << out.dump() << std::endl;
    return 0;
}
