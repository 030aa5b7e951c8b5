// Child process for the durability and concurrency tests.
//   prefs_kill_helper STORE ROUND
//       writes and saves a few values, writes one more without saving, says
//       "saved" on stdout and waits to be killed.
//   prefs_kill_helper set STORE KEY START_MS
//       waits until the wall clock reaches START_MS (ms since the epoch, so
//       that many helpers open the store at the same moment), then sets KEY
//       to 1 and saves; exit 0 when the save worked.
//   prefs_kill_helper economy STORE
//       balance changes through Globals, forever: +3 BP, -1 BP, +1 knife
//       case, ...; after each one that is on disk prints "ack N" (N counts
//       the changes from 1).
#include "core/Globals.h"
#include "platform/prefs/PreferenceStore.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int saveAndWait(const char* path, int round) {
    auto store = prefs::PreferenceStore::open(path);
    store->setInt("bpoints", 100 * round);
    store->setFloat("bhop_blocks", 12.5f + static_cast<float>(round));
    std::vector<int> slots(50, 0);
    slots[0] = round;
    store->setIntArray("knives_slotsID", slots);
    if (!store->save()) return 1;
    store->setInt("unsaved", round);  // in memory only
    std::printf("saved\n");
    std::fflush(stdout);
    for (;;) pause();
}

int setAtOnce(const char* path, const char* key, long long startMs) {
    while (nowMs() < startMs) {
    }
    auto store = prefs::PreferenceStore::open(path);
    store->setInt(key, 1);
    if (!store->save()) return 1;
    return 0;
}

int economy(const char* path) {
    prefs::installStore(prefs::PreferenceStore::open(path));
    Globals::loadSaved();
    for (long long n = 1;; ++n) {
        switch (n % 3) {
            case 1: Globals::receivePoints(3); break;
            case 2: Globals::spendPoints(1); break;
            default: Globals::receiveCasesI(1); break;
        }
        if (prefs::store().hasUnsavedChanges()) return 1;  // the change is not on disk
        std::printf("ack %lld\n", n);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "economy") == 0) return economy(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "set") == 0) return setAtOnce(argv[2], argv[3], std::atoll(argv[4]));
    if (argc == 3) return saveAndWait(argv[1], std::atoi(argv[2]));
    std::fprintf(stderr,
                 "usage: prefs_kill_helper STORE ROUND | set STORE KEY START_MS | economy STORE\n");
    return 2;
}
