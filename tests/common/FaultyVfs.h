// A SQLite VFS for fault tests: it wraps the default VFS and, when told,
// fails writes or syncs the way a full disk (SQLITE_FULL) or a failing disk
// (SQLITE_IOERR) does, refuses to create files, as a read-only folder
// does, or opens database files read-only. Installed as the default VFS, so the code under test needs no hook;
// with no fault armed it only passes calls through.
//
//     testutil::FaultyVfs& vfs = testutil::FaultyVfs::get();
//     vfs.failWrites(SQLITE_FULL);        // every write from now on
//     vfs.failWrites(SQLITE_IOERR, 3);    // the 4th write from now on: a transaction half written
//     vfs.clear();
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace testutil {

class FaultyVfs {
public:
    static FaultyVfs& get() {
        static FaultyVfs vfs;
        return vfs;
    }

    // Writes fail with `code` after `okWrites` more have worked.
    void failWrites(int code, int okWrites = 0) {
        writesLeft_ = okWrites;
        writeFault_ = code;
    }
    void failSyncs(int code) { syncFault_ = code; }
    // New files (journals, WAL) cannot be created: a read-only folder.
    void refuseNewFiles(bool on = true) { refuseNew_ = on; }
    // Database files open read-only, as a file without write permission does.
    void readOnlyFiles(bool on = true) { readOnly_ = on; }
    void clear() {
        writeFault_ = 0;
        syncFault_ = 0;
        refuseNew_ = false;
        readOnly_ = false;
    }
    int faultsHit() const { return hits_; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;  // follows this struct in the same allocation
    };

    FaultyVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "faulty";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &FaultyVfs::open;
        vfs_.pNext = nullptr;
        methods_.iVersion = 3;
        methods_.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = real(f);
            int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
            f->pMethods = nullptr;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), p, n, o);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
            FaultyVfs& v = get();
            if (v.writeFault_ != 0) {
                if (v.writesLeft_ > 0) {
                    --v.writesLeft_;
                } else {
                    ++v.hits_;
                    return v.writeFault_.load();
                }
            }
            return real(f)->pMethods->xWrite(real(f), p, n, o);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            FaultyVfs& v = get();
            if (v.writeFault_ != 0 && v.writesLeft_ == 0) {
                ++v.hits_;
                return v.writeFault_.load();
            }
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            FaultyVfs& v = get();
            if (v.syncFault_ != 0) {
                ++v.hits_;
                return v.syncFault_.load();
            }
            return real(f)->pMethods->xSync(real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        methods_.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        methods_.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); };
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), o, n, out);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return real(f)->pMethods->xUnfetch(real(f), o, p);
        };
        sqlite3_vfs_register(&vfs_, 1);
    }

    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        FaultyVfs& v = get();
        auto* f = reinterpret_cast<File*>(file);
        f->base.pMethods = nullptr;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        std::memset(f->real, 0, static_cast<std::size_t>(v.real_->szOsFile));
        const bool journal = flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_TEMP_JOURNAL |
                                      SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_SUBJOURNAL);
        if (v.refuseNew_ && journal) {
            ++v.hits_;
            return SQLITE_CANTOPEN;
        }
        if (v.readOnly_ && (flags & SQLITE_OPEN_MAIN_DB)) {
            ++v.hits_;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        int rc = v.real_->xOpen(v.real_, name, f->real, flags, outFlags);
        if (rc == SQLITE_OK) f->base.pMethods = &v.methods_;
        return rc;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    std::atomic<int> writeFault_{0};
    std::atomic<int> writesLeft_{0};
    std::atomic<int> syncFault_{0};
    std::atomic<bool> refuseNew_{false};
    std::atomic<bool> readOnly_{false};
    std::atomic<int> hits_{0};
};

}  // namespace testutil
