// A throw-away PostgreSQL server for integration tests: initdb into a fresh
// folder, started on a free loopback port with trust authentication, and
// stopped again at the end. When AIRSTRAFE_TEST_PG_DIR names the folder of a
// cluster that ctest started for the whole run (postgres_cluster.sh), that
// one is used instead. When the server programs are not installed,
// available() is false and reason() says so, for a plain skip message.
#pragma once

#include "tests/common/TempDir.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testutil {

class PostgresCluster {
public:
    PostgresCluster() { start(true); }
    // Always a cluster of its own, never the run's (one that can be stopped).
    struct Own {};
    explicit PostgresCluster(Own) { start(false); }
    ~PostgresCluster() {
        if (running_ && !external_) run(bin_ + "/pg_ctl -D " + data() + " -m immediate -w stop >/dev/null 2>&1");
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool available() const { return running_; }
    // Stops and starts again on the same port (a cluster of its own only):
    // for tests of what servers do while their database is away.
    bool stop() {
        if (external_ || !running_) return false;
        running_ = run(bin_ + "/pg_ctl -D " + data() + " -m immediate -w stop >/dev/null 2>&1") != 0;
        return !running_;
    }
    bool restart() {
        if (external_ || running_) return running_;
        running_ = run(bin_ + "/pg_ctl -D " + data() + " -o '" + options_ + "' -l " + folder_.path().string() +
                       "/server.log -w start >/dev/null") == 0;
        return running_;
    }
    const std::string& reason() const { return reason_; }
    // A connection address for a database of its own (created on demand).
    std::string url(const std::string& database = "postgres") {
        if (database != "postgres")
            std::system((bin_ + "/createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U airstrafe " + database +
                         " >/dev/null 2>&1")
                            .c_str());
        return "postgresql://airstrafe@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // The cluster of this test program, started on first use.
    static PostgresCluster& shared() {
        static PostgresCluster cluster;
        return cluster;
    }

private:
    std::string data() const { return (folder_.path() / "data").string(); }

    // Runs a shell command, as the postgres user when we are root (the
    // server refuses to run as root).
    int run(const std::string& command) const {
        const std::string wrapped = asUser_.empty() ? command : "runuser -u " + asUser_ + " -- " + command;
        return std::system(wrapped.c_str());
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
        const int port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    // The run's cluster; false when none was started for this run.
    bool useShared() {
        const char* dir = std::getenv("AIRSTRAFE_TEST_PG_DIR");
        if (!dir || !*dir) return false;
        std::string line;
        std::ifstream skip(std::filesystem::path(dir) / "skip");
        if (skip && std::getline(skip, line)) {
            reason_ = line;
            return true;
        }
        std::ifstream in(std::filesystem::path(dir) / "url");
        if (!std::getline(in, line)) {
            reason_ = std::string("no cluster in ") + dir;
            return true;
        }
        const auto colon = line.rfind(':');
        const auto slash = line.rfind('/');
        port_ = std::atoi(line.substr(colon + 1, slash - colon - 1).c_str());
        findPrograms();
        running_ = true;
        external_ = true;
        return true;
    }

    void findPrograms() {
        std::vector<std::filesystem::path> bins;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) bins.push_back(entry.path() / "bin");
        std::sort(bins.begin(), bins.end());
        if (!bins.empty()) bin_ = bins.back().string();
    }

    void start(bool mayShare) {
        if (mayShare && useShared()) return;
        std::vector<std::filesystem::path> bins;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb")) bins.push_back(entry.path() / "bin");
        if (bins.empty()) {
            reason_ = "PostgreSQL server programs not installed (scripts/setup installs them)";
            return;
        }
        std::sort(bins.begin(), bins.end());
        bin_ = bins.back().string();
        if (::geteuid() == 0) {
            const passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                reason_ = "running as root and there is no postgres user";
                return;
            }
            asUser_ = "postgres";
            std::filesystem::permissions(folder_.path(), std::filesystem::perms::all, ec);
            if (::chown(folder_.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                reason_ = "cannot hand the test folder to the postgres user";
                return;
            }
        }
        const std::string dir = folder_.path().string();
        if (run(bin_ + "/initdb -D " + data() + " -A trust -U airstrafe -E UTF8 --no-sync >" + dir +
                "/initdb.log 2>&1") != 0) {
            reason_ = "initdb failed (see " + dir + "/initdb.log)";
            return;
        }
        port_ = freePort();
        options_ = "-p " + std::to_string(port_) + " -k " + dir +
                   " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
        if (run(bin_ + "/pg_ctl -D " + data() + " -o '" + options_ + "' -l " + dir + "/server.log -w start >/dev/null") !=
            0) {
            reason_ = "the PostgreSQL server did not start (see " + dir + "/server.log)";
            return;
        }
        running_ = true;
    }

    TempDir folder_;
    std::string bin_;
    std::string asUser_;
    std::string reason_;
    std::string options_;  // the server's start options
    int port_ = 0;
    bool running_ = false;
    bool external_ = false;  // the run's cluster, stopped by ctest
};

}  // namespace testutil
