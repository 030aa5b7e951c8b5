// airstrafe-server: the backend's web services for many players. Serves
// until SIGINT or SIGTERM, then stops cleanly.
#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"
#include "server/PostgresStorage.h"
#include "server/ServerModules.h"
#include "server/metrics/RoomMetrics.h"
#include "server/rooms/RoomServer.h"

#include <CLI/CLI.hpp>

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <pthread.h>

namespace {

// Splits at the last colon, so an IPv6 host may hold colons of its own: "[::1]:8080" gives host
// "::1" and port 8080. An empty host or port is refused. `host` may already be changed when this
// returns false, so callers must not use it then.
bool parseHostPort(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // Digits only, which rules out signs and spaces, and at most five of them, so stoi cannot
    // overflow. 99999 gets past this line and is refused by the range check below; 0 is accepted
    // and asks for a free port.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(digits);
    return port <= 65535;
}

// Each connection holds a descriptor: take what the system allows this
// process, so the connection limits are what bounds them.
void raiseOpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    // A process may raise its soft limit up to the hard one without privileges. If the call fails,
    // the server simply runs on with the limit it had.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

int main(int argc, char** argv) {
    // Request bodies and replays of a few MB come and go on every HTTP
    // thread. glibc raises its mmap threshold past the first one freed, so
    // later ones stay in each thread's arena and the memory is never given
    // back (a soak with refused 6 MB reports grew to 388 MB): a fixed
    // threshold keeps big blocks mapped, and returned when freed.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    CLI::App cli{"airstrafe-server: remote configuration, server time and storage for airstrafe",
                 "airstrafe-server"};
    std::string dataDir;
    std::string address = "127.0.0.1:" + std::to_string(server::kDefaultHttpPort);
    cli.add_option("--data", dataDir, "data folder (default: the user's airstrafe data folder)");
    std::string settingsFile;
    cli.add_option("--settings", settingsFile,
                   "server-settings.json to read (default: the one in the data folder; packages keep it in "
                   "/etc/airstrafe-server)");
    cli.add_option("--http", address, "HOST:PORT to serve HTTP on; port 0 picks a free port")
        ->capture_default_str();
    std::string database;
    cli.add_option("--db", database,
                   "storage: postgresql://USER@HOST:PORT/DB shares one database between servers; "
                   "a file path uses SQLite (default: server.sqlite3 in the data folder)");
    // Over <data>/server-settings.json, which holds every limit.
    std::optional<int> maxConnections, maxPerAddress, ioThreads, workerThreads;
    cli.add_option("--max-connections", maxConnections, "open connections in total (over server-settings.json)")
        ->check(CLI::Range(1, 10000000));
    cli.add_option("--max-connections-per-address", maxPerAddress,
                   "open connections from one remote address, 0 for no cap (over server-settings.json)")
        ->check(CLI::Range(0, 10000000));
    cli.add_option("--io-threads", ioThreads, "network threads, 0 for one per hardware thread")
        ->check(CLI::Range(0, 1024));
    cli.add_option("--worker-threads", workerThreads, "threads for handlers that may block, 0 for automatic")
        ->check(CLI::Range(0, 1024));
    std::string roomsAddress;
    cli.add_option("--rooms", roomsAddress,
                   "HOST:PORT (UDP) to run the room and chat service on (clients expect port " +
                       std::to_string(server::kDefaultRoomsPort) + "); port 0 picks a free port; without it, none runs");
    std::size_t roomsSocketBuffer = 0;
    cli.add_option("--rooms-socket-buffer", roomsSocketBuffer,
                   "bytes of kernel receive and send buffer for the room service's UDP socket (default: 2 KiB per "
                   "peer served, at least 256 KiB; past net.core.rmem_max only with CAP_NET_ADMIN)");
    std::string roomsDirectory, roomsPublic;
    cli.add_option("--rooms-directory", roomsDirectory,
                   "postgresql://USER@HOST:PORT/DB holding the room directory that gives every room server on it one "
                   "lobby, or \"off\" (default: the --db database when it is PostgreSQL)");
    cli.add_option("--rooms-public", roomsPublic,
                   "HOST:PORT other room servers send players to for this server's rooms (default: the --rooms "
                   "address)");
    std::string logFormat = "text";
    cli.add_option("--log-format", logFormat,
                   "text: one plain line per event; json: one JSON object per line (time, level, component, "
                   "message, and a request's remote, method, path, status, bytes)")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    std::string scoreProofs, verifier;
    cli.add_option("--score-proofs", scoreProofs,
                   "required: a score counts only once its replay re-simulates to it; off: scores are taken "
                   "unproven, for servers that cannot run the verifier (over server-settings.json, default "
                   "required)")
        ->check(CLI::IsMember({"required", "off"}));
    cli.add_option("--verifier", verifier,
                   "the program that re-simulates replays (default: airstrafe beside this program, else in "
                   "../games/ where installed or ../app/ of a build folder; over server-settings.json)");
    bool verifierOnly = false;
    cli.add_flag("--verifier-only", verifierOnly,
                 "only prove the scores waiting in the shared database (--db postgresql://… is needed): no HTTP "
                 "services, so verifiers can run on machines of their own");
    std::optional<int> proofWorkers;
    cli.add_option("--proof-workers", proofWorkers,
                   "verifications at once on this server (over score_proofs.workers); 0 with a shared database "
                   "leaves the proofs to other servers")
        ->check(CLI::Range(0, 256));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }

    if (logFormat == "json") engine::log::setFormat(engine::log::Format::Json);
    server::ServerOptions options;
    if (!parseHostPort(address, options.host, options.port)) {
        std::cerr << "airstrafe-server: --http wants HOST:PORT, got \"" << address << "\"\n";
        return 2;
    }
    options.dataDir = dataDir.empty() ? engine::userDataDir() : dataDir;
    options.database = database;
    options.settingsFile = settingsFile;
    options.modules.scoreProofs = scoreProofs;
    options.modules.verifierProgram = verifier;
    options.modules.verifierOnly = verifierOnly;
    if (proofWorkers) options.modules.proofWorkers = *proofWorkers;
    if (verifierOnly && !server::isPostgresUrl(database)) {
        std::cerr << "airstrafe-server: --verifier-only takes its proofs from a shared database: give --db "
                     "postgresql://…\n";
        return 2;
    }
    {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // Beside the server, else installed in PREFIX/games (as Debian keeps
        // games), else in a build folder's app/ beside server/.
        if (!ec) {
            const auto beside = self.parent_path() / "airstrafe";
            options.modules.defaultVerifierProgram = beside.string();
            for (const auto& other : {self.parent_path().parent_path() / "games" / "airstrafe",
                                      self.parent_path().parent_path() / "app" / "airstrafe"}) {
                if (std::filesystem::exists(beside, ec) || !std::filesystem::exists(other, ec)) continue;
                options.modules.defaultVerifierProgram = other.string();
                break;
            }
        }
    }
    std::string settingsError;
    if (std::error_code ec; !settingsFile.empty() && !std::filesystem::is_regular_file(settingsFile, ec)) {
        std::cerr << "airstrafe-server: --settings " << settingsFile << ": no such file\n";
        return 2;
    }
    if (!server::loadServerLimits(server::ServerModules::settingsFileOf(options), options.limits,
                                  settingsError)) {
        std::cerr << "airstrafe-server: " << settingsError << "\n";
        return 2;
    }
    if (maxConnections) options.limits.maxConnections = *maxConnections;
    if (maxPerAddress) options.limits.maxConnectionsPerAddress = *maxPerAddress;
    if (ioThreads) options.limits.ioThreads = *ioThreads;
    if (workerThreads) options.limits.workerThreads = *workerThreads;
    raiseOpenFileLimit();
    server::RoomServerOptions roomOptions;
    const bool roomsOn = !roomsAddress.empty();
    if (roomsOn && !parseHostPort(roomsAddress, roomOptions.host, roomOptions.port)) {
        std::cerr << "airstrafe-server: --rooms wants HOST:PORT, got \"" << roomsAddress << "\"\n";
        return 2;
    }
    roomOptions.socketBufferBytes = roomsSocketBuffer;
    if (roomsDirectory.empty() && server::isPostgresUrl(database)) roomsDirectory = database;
    if (roomsDirectory == "off") roomsDirectory.clear();
    if (!roomsDirectory.empty() && !server::isPostgresUrl(roomsDirectory)) {
        std::cerr << "airstrafe-server: --rooms-directory wants a postgresql:// address or \"off\"\n";
        return 2;
    }
    roomOptions.directoryUrl = roomsDirectory;
    if (!roomsPublic.empty()) {
        std::string publicHost;
        int publicPort = 0;
        if (!parseHostPort(roomsPublic, publicHost, publicPort) || publicPort == 0) {
            std::cerr << "airstrafe-server: --rooms-public wants HOST:PORT, got \"" << roomsPublic << "\"\n";
            return 2;
        }
        roomOptions.publicAddress = publicHost + ":" + std::to_string(publicPort);
    }

    // Signals are taken by this thread alone (sigwait), never by a handler
    // running inside a server thread; every thread started below inherits
    // the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    server::ServerModules modules;
    std::string error;
    if (!modules.start(options, error)) {
        std::cerr << "airstrafe-server: " << error << "\n";
        return 1;
    }
    if (verifierOnly)
        std::cout << "airstrafe-server: proving scores from the shared database" << std::endl;
    else
        std::cout << "airstrafe-server: listening on " << modules.baseUrl() << std::endl;
    server::RoomServer rooms;
    if (roomsOn) {
        if (!rooms.start(roomOptions, error)) {
            std::cerr << "airstrafe-server: room service: " << error << "\n";
            modules.stop();
            return 1;
        }
        std::cout << "airstrafe-server: rooms on udp://" << roomOptions.host << ":" << rooms.port() << std::endl;
    }
    const auto roomGauges =
        roomsOn ? server::metrics::watchRooms(rooms.stats()) : std::vector<server::metrics::GaugeHandle>{};

    int signal = 0;
    sigwait(&signals, &signal);
    engine::log::info(std::string("server: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + ", stopping");
    rooms.stop();
    modules.stop();
    std::cout << "airstrafe-server: stopped" << std::endl;
    return 0;
}
