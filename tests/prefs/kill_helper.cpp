// Child process for the durability test: writes and saves a few values,
// writes one more without saving, says "saved" on stdout and waits to be
// killed.
#include "platform/prefs/PreferenceStore.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: prefs_kill_helper STORE ROUND\n");
        return 2;
    }
    int round = std::atoi(argv[2]);
    auto store = prefs::PreferenceStore::open(argv[1]);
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
