// Opening a SQLite file that may be broken, for every store on one (the
// game's preferences, the server's storage): a file that is not a database
// or fails its check is moved aside ("<path>.unreadable-<UTC stamp>", bytes
// kept, with its journal, WAL and shared-memory files) and a fresh one is
// opened in its place, under a lock on the folder so that two processes
// opening one folder never both replace it.
#pragma once

#include <functional>
#include <string>

struct sqlite3;

namespace sqlitefile {

// Unreadable: the file is not (or no longer) a database of the store's own
// and may be moved aside; Failed: it cannot be used now (permissions, a
// lock, a newer format) and must be left alone.
enum class Opened { Ok, Unreadable, Failed };

// SQLITE_NOTADB or SQLITE_CORRUPT (extended codes too).
bool isUnreadableCode(int code);

// Runs `PRAGMA quick_check`; returns the SQLite result code, and on
// SQLITE_OK the check's report ("ok" for a sound file) in `report`.
int quickCheck(sqlite3* db, std::string& report);

struct Quarantine {
    // After the unreadable file went to `aside`, before the fresh open: the
    // store's own message (it knows why the file was unreadable).
    std::function<void(const std::string& aside)> movedAside;
    // The file could not be moved; the open then fails.
    std::function<void()> moveFailed;
};

// Runs `open` on `path` under a shared lock of its folder. When it answers
// Unreadable, takes the folder's lock alone and moves the file aside and
// runs `open` once more, unless another process replaced the file in the
// meantime (then only opens it again). Never moves two files: the answer is
// Ok or Failed.
Opened openOrQuarantine(const std::string& path, const std::function<Opened()>& open, const Quarantine& quarantine);

}  // namespace sqlitefile
