#include "server/rooms/RoomDirectory.h"

#include "platform/engine/Log.h"
#include "server/PostgresStorage.h"
#include "server/Storage.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <chrono>
#include <utility>

namespace server {

namespace {

// Heartbeats use the database's clock, so servers whose clocks differ
// still agree on who is silent.
constexpr const char* kDatabaseNow = "extract(epoch from clock_timestamp())";

const std::vector<std::string> kSchema = {
    "CREATE TABLE room_servers (server_id TEXT PRIMARY KEY, address TEXT NOT NULL, "
    "heartbeat DOUBLE PRECISION NOT NULL)",
    // The primary key makes a room name unique across servers.
    "CREATE TABLE directory_rooms (version TEXT NOT NULL, name TEXT NOT NULL, "
    "server_id TEXT NOT NULL REFERENCES room_servers(server_id) ON DELETE CASCADE, "
    "players BIGINT NOT NULL, max_players BIGINT NOT NULL, open BIGINT NOT NULL, visible BIGINT NOT NULL, "
    "password_hash TEXT NOT NULL, properties TEXT NOT NULL, PRIMARY KEY (version, name))",
};

std::string randomId() {
    unsigned char bytes[8];
    RAND_bytes(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

bool sameRoom(const DirectoryRoom& a, const DirectoryRoom& b) {
    const auto& x = a.info;
    const auto& y = b.info;
    return a.version == b.version && a.passwordHash == b.passwordHash && x.name == y.name &&
           x.playerCount == y.playerCount && x.maxPlayers == y.maxPlayers && x.isOpen == y.isOpen &&
           x.isVisible == y.isVisible && x.customProperties == y.customProperties;
}

bool sameRemote(const std::map<std::string, RemoteRoom>& a, const std::map<std::string, RemoteRoom>& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.address != j->second.address || !sameRoom(i->second.room, j->second.room))
            return false;
    return true;
}

}  // namespace

std::string directoryKey(const std::string& version, const std::string& name) { return version + '\n' + name; }

RoomDirectory::~RoomDirectory() { stop(); }

void RoomDirectory::start(const RoomDirectoryOptions& options) {
    if (thread_.joinable()) return;
    options_ = options;
    serverId_ = randomId();
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void RoomDirectory::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (storage_ && up_) storage_->execute("DELETE FROM room_servers WHERE server_id = ?", {serverId_});
    storage_.reset();
    up_ = false;
}

void RoomDirectory::publish(std::vector<DirectoryRoom> mine) {
    std::lock_guard lock(mutex_);
    mine_ = std::move(mine);
}

bool RoomDirectory::remoteRooms(std::uint64_t& generation, std::map<std::string, RemoteRoom>& out) const {
    std::lock_guard lock(mutex_);
    if (generation == generation_) return false;
    generation = generation_;
    out = remote_;
    return true;
}

void RoomDirectory::claim(std::uint64_t id, DirectoryRoom room) {
    {
        std::lock_guard lock(mutex_);
        claims_.emplace_back(id, std::move(room));
    }
    wake_.notify_all();
}

std::vector<NameClaim> RoomDirectory::claimAnswers() {
    std::lock_guard lock(mutex_);
    return std::exchange(answers_, {});
}

void RoomDirectory::settleClaims() {
    std::vector<std::pair<std::uint64_t, DirectoryRoom>> claims;
    {
        std::lock_guard lock(mutex_);
        claims.swap(claims_);
    }
    if (claims.empty()) return;
    std::vector<NameClaim> answers;
    for (auto& [id, room] : claims) {
        NameClaim answer;
        answer.id = id;
        std::string error;
        if (up_ && connect(error)) {
            const std::string key = directoryKey(room.version, room.info.name);
            // Rows of silent servers go first, so their names are free.
            storage_->execute(std::string("DELETE FROM room_servers WHERE heartbeat < ") + kDatabaseNow + " - ?",
                              {options_.staleSeconds});
            const SqlResult taken = storage_->execute(
                "INSERT INTO directory_rooms (version, name, server_id, players, max_players, open, visible, "
                "password_hash, properties) VALUES (?, ?, ?, 0, ?, ?, ?, ?, '{}') ON CONFLICT (version, name) DO "
                "NOTHING RETURNING name",
                {room.version, room.info.name, serverId_, std::int64_t{room.info.maxPlayers},
                 std::int64_t{room.info.isOpen}, std::int64_t{room.info.isVisible}, room.passwordHash});
            if (taken.ok && !taken.rows.empty()) {
                answer.verdict = NameClaim::Verdict::Ours;
                DirectoryRoom placeholder = room;
                placeholder.info.playerCount = 0;
                placeholder.info.customProperties.clear();
                published_[key] = placeholder;  // the beat writes the real listing, or removes it
                claimed_[key] = std::chrono::steady_clock::now();
            } else if (taken.ok) {
                answer.verdict = NameClaim::Verdict::Held;
                const SqlResult holder = storage_->execute(
                    "SELECT r.players, r.max_players, r.open, r.visible, r.password_hash, r.properties, s.address, "
                    "r.server_id = ? FROM directory_rooms r JOIN room_servers s ON s.server_id = r.server_id "
                    "WHERE r.version = ? AND r.name = ?",
                    {serverId_, room.version, room.info.name});
                if (holder.ok && !holder.rows.empty() && sqlInt(holder.rows[0][7]) == 0) {
                    const SqlRow& row = holder.rows[0];
                    RemoteRoom other;
                    other.room.version = room.version;
                    other.room.info.name = room.info.name;
                    other.room.info.playerCount = static_cast<int>(sqlInt(row[0]));
                    other.room.info.maxPlayers = static_cast<int>(sqlInt(row[1]));
                    other.room.info.isOpen = sqlInt(row[2]) != 0;
                    other.room.info.isVisible = sqlInt(row[3]) != 0;
                    other.room.passwordHash = sqlText(row[4]);
                    other.room.info.hasPassword = !other.room.passwordHash.empty();
                    const auto properties = nlohmann::json::parse(sqlText(row[5]), nullptr, false);
                    if (properties.is_object())
                        for (const auto& [k, v] : properties.items())
                            if (v.is_string()) other.room.info.customProperties[k] = v.get<std::string>();
                    other.address = sqlText(row[6]);
                    answer.holder = std::move(other);
                }
            }
        }
        answers.push_back(std::move(answer));
    }
    std::lock_guard lock(mutex_);
    for (auto& a : answers) answers_.push_back(std::move(a));
}

void RoomDirectory::setRemote(std::map<std::string, RemoteRoom> rooms) {
    std::lock_guard lock(mutex_);
    if (sameRemote(rooms, remote_)) return;
    remote_ = std::move(rooms);
    ++generation_;
}

void RoomDirectory::run() {
    std::string lastError;
    std::unique_lock lock(mutex_);
    auto nextBeat = std::chrono::steady_clock::now();
    while (!stopping_) {
        if (std::chrono::steady_clock::now() < nextBeat) {
            lock.unlock();
            settleClaims();
            lock.lock();
            wake_.wait_until(lock, nextBeat, [this] { return stopping_ || !claims_.empty(); });
            continue;
        }
        nextBeat = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(options_.heartbeatSeconds));
        lock.unlock();
        settleClaims();
        std::string error;
        const auto began = std::chrono::steady_clock::now();
        const bool ok = beat(error);
        lastBeat_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (ok) ++beats_;
        if (ok && !up_) engine::log::info("rooms: directory up: lobbies show the rooms of every room server on it");
        if (!ok && (up_ || error != lastError)) {
            // Never the address: it may hold a password.
            engine::log::warn("rooms: directory out of use, serving this server's rooms only: " + error);
        }
        if (!ok) {
            setRemote({});
            prepared_ = false;
        }
        lastError = ok ? "" : error;
        up_ = ok;
        lock.lock();
    }
}

bool RoomDirectory::connect(std::string& error) {
    if (!storage_) {
        storage_ = openPostgresStorage(options_.url, error, 1);
        if (!storage_) return false;
    }
    if (prepared_) return true;
    // Servers starting together race to create the tables; the loser's
    // second try finds them made.
    if (!storage_->migrate("room_directory", kSchema, error) && !storage_->migrate("room_directory", kSchema, error))
        return false;
    // A server that comes back on the same address replaces its old self;
    // everything of ours is written again.
    const SqlResult old = storage_->execute("DELETE FROM room_servers WHERE address = ? AND server_id <> ?",
                                            {options_.address, serverId_});
    if (!old.ok) {
        error = old.error;
        return false;
    }
    published_.clear();
    prepared_ = true;
    return true;
}

bool RoomDirectory::beat(std::string& error) {
    if (!connect(error)) return false;
    std::vector<DirectoryRoom> mine;
    {
        std::lock_guard lock(mutex_);
        mine = mine_;
    }
    std::map<std::string, DirectoryRoom> wanted;
    for (auto& room : mine) wanted[directoryKey(room.version, room.info.name)] = std::move(room);

    std::map<std::string, DirectoryRoom> published = published_;
    std::map<std::string, RemoteRoom> remote;
    const auto failed = [&error](const SqlResult& r) {
        if (r.ok) return false;
        error = r.error;
        return true;
    };
    const bool ok = storage_->transaction([&](Storage& db) {
        const SqlResult alive =
            db.execute(std::string("UPDATE room_servers SET heartbeat = ") + kDatabaseNow + " WHERE server_id = ?",
                       {serverId_});
        if (failed(alive)) return false;
        if (alive.changes == 0) {
            // New, or removed by another server while we were silent (our
            // rooms went with it): everything of ours is written again.
            published.clear();
            if (failed(db.execute(std::string("INSERT INTO room_servers (server_id, address, heartbeat) VALUES (?, ?, ") +
                                      kDatabaseNow + ")",
                                  {serverId_, options_.address})))
                return false;
        }
        if (failed(db.execute(std::string("DELETE FROM room_servers WHERE heartbeat < ") + kDatabaseNow + " - ?",
                              {options_.staleSeconds})))
            return false;
        // Every change of this beat in two statements, however many rooms
        // changed: the rooms go as one JSON array of rows.
        nlohmann::json gone = nlohmann::json::array();
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(claimed_, [&](const auto& c) { return now - c.second > std::chrono::seconds(3); });
        for (auto it = published.begin(); it != published.end();) {
            if (wanted.count(it->first) || claimed_.count(it->first)) {
                ++it;
                continue;
            }
            gone.push_back({{"version", it->second.version}, {"name", it->second.info.name}});
            it = published.erase(it);
        }
        if (!gone.empty() &&
            failed(db.execute("DELETE FROM directory_rooms WHERE server_id = ? AND (version, name) IN (SELECT version, "
                              "name FROM jsonb_to_recordset(?::jsonb) AS x(version TEXT, name TEXT))",
                              {serverId_, gone.dump()})))
            return false;
        nlohmann::json changed = nlohmann::json::array();
        for (const auto& [key, room] : wanted) {
            if (auto was = published.find(key); was != published.end() && sameRoom(was->second, room)) continue;
            const nlohmann::json properties = room.info.customProperties;
            changed.push_back({{"version", room.version},
                               {"name", room.info.name},
                               {"players", room.info.playerCount},
                               {"max_players", room.info.maxPlayers},
                               {"open", room.info.isOpen ? 1 : 0},
                               {"visible", room.info.isVisible ? 1 : 0},
                               {"password_hash", room.passwordHash},
                               {"properties", properties.dump()}});
            published.erase(key);
        }
        if (!changed.empty()) {
            // A name another live server holds stays its: ours is then
            // served to its own members only, and tried again next beat.
            const SqlResult written = db.execute(
                "INSERT INTO directory_rooms (version, name, server_id, players, max_players, open, visible, "
                "password_hash, properties) SELECT x.version, x.name, ?, x.players, x.max_players, x.open, x.visible, "
                "x.password_hash, x.properties FROM jsonb_to_recordset(?::jsonb) AS x(version TEXT, name TEXT, "
                "players BIGINT, max_players BIGINT, open BIGINT, visible BIGINT, password_hash TEXT, properties TEXT) "
                "ON CONFLICT (version, name) DO UPDATE SET players = excluded.players, max_players = "
                "excluded.max_players, open = excluded.open, visible = excluded.visible, password_hash = "
                "excluded.password_hash, properties = excluded.properties WHERE directory_rooms.server_id = "
                "excluded.server_id RETURNING version, name",
                {serverId_, changed.dump()});
            if (failed(written)) return false;
            for (const SqlRow& row : written.rows) {
                const std::string key = directoryKey(sqlText(row[0]), sqlText(row[1]));
                if (auto room = wanted.find(key); room != wanted.end()) published[key] = room->second;
            }
        }
        const SqlResult others = db.execute(
            "SELECT r.version, r.name, r.players, r.max_players, r.open, r.visible, r.password_hash, r.properties, "
            "s.address FROM directory_rooms r JOIN room_servers s ON s.server_id = r.server_id WHERE r.server_id <> ?",
            {serverId_});
        if (failed(others)) return false;
        for (const SqlRow& row : others.rows) {
            RemoteRoom room;
            room.room.version = sqlText(row[0]);
            room.room.info.name = sqlText(row[1]);
            room.room.info.playerCount = static_cast<int>(sqlInt(row[2]));
            room.room.info.maxPlayers = static_cast<int>(sqlInt(row[3]));
            room.room.info.isOpen = sqlInt(row[4]) != 0;
            room.room.info.isVisible = sqlInt(row[5]) != 0;
            room.room.passwordHash = sqlText(row[6]);
            room.room.info.hasPassword = !room.room.passwordHash.empty();
            const auto properties = nlohmann::json::parse(sqlText(row[7]), nullptr, false);
            if (properties.is_object())
                for (const auto& [k, v] : properties.items())
                    if (v.is_string()) room.room.info.customProperties[k] = v.get<std::string>();
            room.address = sqlText(row[8]);
            remote[directoryKey(room.room.version, room.room.info.name)] = std::move(room);
        }
        return true;
    });
    if (!ok) {
        if (error.empty()) error = "the directory's transaction failed";
        return false;
    }
    published_ = std::move(published);
    setRemote(std::move(remote));
    return true;
}

}  // namespace server
