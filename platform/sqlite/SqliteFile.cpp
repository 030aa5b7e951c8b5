#include "platform/sqlite/SqliteFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace sqlitefile {

namespace {

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves the file and any journal, WAL or shared-memory file that belongs to
// it (which SQLite would otherwise replay into the fresh store) to
// "<path>.unreadable-<UTC stamp>", "-<n>" added when that name is taken.
bool moveAside(const std::string& path, std::string& aside) {
    namespace fs = std::filesystem;
    const std::string base = path + ".unreadable-" + utcStamp();
    aside = base;
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
    }
    return true;
}

// Which file a path names, to tell whether another process replaced it.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identify(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino};
}

// A lock on the store's folder: shared while a process opens the store,
// exclusive while a broken file is replaced. SQLite names a file's journal
// and WAL after its path, so a process still opening the old file after the
// rename would take the new store's journal for its own and roll it back
// into the old file, destroying the bytes that were kept; the shared lock
// keeps every such open out of the replacement, and two processes on one
// folder (two clients with the built-in server) never move a fresh file.
class FolderLock {
public:
    FolderLock(const std::filesystem::path& folder, bool exclusive)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

bool isUnreadableCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int quickCheck(sqlite3* db, std::string& report) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        report = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

Opened openOrQuarantine(const std::string& path, const std::function<Opened()>& open, const Quarantine& quarantine) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    FileIdentity seen;
    Opened result;
    {
        FolderLock opening(folder, false);
        seen = identify(path);
        result = open();
    }
    if (result != Opened::Unreadable) return result;
    // Another process may have found the same broken file and already
    // replaced it: move the file aside only if it is still the one that was
    // read, and make the fresh store before letting go, so that the other
    // process sees a whole new store.
    FolderLock replacing(folder, true);
    if (identify(path) != seen) {
        result = open();
    } else {
        std::string aside;
        if (!moveAside(path, aside)) {
            if (quarantine.moveFailed) quarantine.moveFailed();
            return Opened::Failed;
        }
        if (quarantine.movedAside) quarantine.movedAside(aside);
        result = open();
    }
    return result == Opened::Unreadable ? Opened::Failed : result;  // never a second move
}

}  // namespace sqlitefile
