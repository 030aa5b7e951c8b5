// The disk faults every SQLite store is tested under (FaultyVfs.h), one
// table for the game's preference store and the server's storage, and a
// look for files a store moved aside as unreadable.
#pragma once

#include "tests/common/FaultyVfs.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testutil {

struct DiskFault {
    const char* what;
    std::function<void(FaultyVfs&)> arm;
};

// Writes that fail: the whole disk, or part-way through a transaction after
// `writesFirst` writes went through (a store's transaction writes a number of
// pages of its own before it commits: the fault must land inside it).
inline std::vector<DiskFault> failingWrites(int writesFirst) {
    return {
        {"full disk", [](FaultyVfs& v) { v.failWrites(SQLITE_FULL); }},
        {"I/O error", [](FaultyVfs& v) { v.failWrites(SQLITE_IOERR); }},
        {"I/O error mid-transaction", [writesFirst](FaultyVfs& v) { v.failWrites(SQLITE_IOERR, writesFirst); }},
    };
}

// The files in `folder` that a store moved aside ("<name>.unreadable-<stamp>"
// and their journals).
inline std::vector<std::filesystem::path> movedAsideFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path());
    return out;
}

}  // namespace testutil
