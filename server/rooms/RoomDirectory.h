// One lobby across room servers: every room server publishes its rooms to
// a directory in the PostgreSQL database the servers already share, with a
// heartbeat, and reads back everyone else's. Rows of a server whose
// heartbeat is older than a few seconds are removed by whichever server
// beats next, so a server that dies leaves every lobby within that time.
//
// The database work runs on a thread of its own; the room thread only
// hands over its listing and picks up the others' (never blocking on the
// database). A directory that cannot be reached is retried every beat, and
// meanwhile remoteRooms() is empty: each server serves its own rooms.
//
//     RoomDirectory directory;
//     directory.start({.url = "postgresql://...", .address = "10.0.0.5:8471"});
//     directory.publish(listing);           // the latest wins
//     if (directory.remoteRooms(generation, others)) ...  // changed
#pragma once

#include "platform/rooms/RoomTypes.h"
#include "server/Storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {


struct DirectoryRoom {
    std::string version;
    rooms::RoomInfo info;      // the lobby's view: listed properties only
    std::string passwordHash;  // hex of salt and digest, "" without a password
};

struct RemoteRoom {
    DirectoryRoom room;
    std::string address;  // HOST:PORT of the room server that holds it
};

// The answer to a claim of a new room's name.
struct NameClaim {
    std::uint64_t id = 0;
    enum class Verdict { Ours, Held, Unknown } verdict = Verdict::Unknown;  // Unknown: the directory is out of use
    std::optional<RemoteRoom> holder;  // Held: the room that has the name (empty when this server holds it)
};

struct RoomDirectoryOptions {
    std::string url;      // postgresql://USER@HOST:PORT/DB
    std::string address;  // HOST:PORT clients are sent to for this server's rooms
    double heartbeatSeconds = 1.0;
    double staleSeconds = 4.0;  // a server silent this long is gone
};

// The key rooms are found by: version + '\n' + name.
std::string directoryKey(const std::string& version, const std::string& name);

class RoomDirectory {
public:
    RoomDirectory() = default;
    ~RoomDirectory();
    RoomDirectory(const RoomDirectory&) = delete;
    RoomDirectory& operator=(const RoomDirectory&) = delete;

    void start(const RoomDirectoryOptions& options);
    // Also takes this server's rooms out of the directory at once.
    void stop();

    void publish(std::vector<DirectoryRoom> mine);
    // The other servers' rooms by directoryKey; true (and `out` filled) when
    // they changed since `generation`, which is updated.
    bool remoteRooms(std::uint64_t& generation, std::map<std::string, RemoteRoom>& out) const;
    bool up() const { return up_; }
    // Asks for a new room's name before the room is made: the directory
    // takes it for this server unless another holds it. Answered, in the
    // order asked, by claimAnswers() within a database round trip.
    void claim(std::uint64_t id, DirectoryRoom room);
    std::vector<NameClaim> claimAnswers();
    // Seconds the last beat's transaction took, and beats done.
    double lastBeatSeconds() const { return lastBeat_; }
    std::uint64_t beats() const { return beats_; }

private:
    void run();
    bool beat(std::string& error);
    void settleClaims();
    bool connect(std::string& error);
    void setRemote(std::map<std::string, RemoteRoom> rooms);

    RoomDirectoryOptions options_;
    std::string serverId_;
    std::unique_ptr<Storage> storage_;
    bool prepared_ = false;
    std::map<std::string, DirectoryRoom> published_;  // what the directory holds of ours
    // Names claimed lately, kept while their room is being made and listed.
    std::map<std::string, std::chrono::steady_clock::time_point> claimed_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<DirectoryRoom> mine_;
    std::vector<std::pair<std::uint64_t, DirectoryRoom>> claims_;
    std::vector<NameClaim> answers_;
    std::map<std::string, RemoteRoom> remote_;
    std::uint64_t generation_ = 0;
    std::atomic<bool> up_{false};
    std::atomic<double> lastBeat_{0.0};
    std::atomic<std::uint64_t> beats_{0};
    std::thread thread_;
};

}  // namespace server
