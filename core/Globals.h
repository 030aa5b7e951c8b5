// Process-wide game state that outlives scene loads: the mode flags the menu
// sets before a map loads, the run clock and its dead / finished flags, the
// BP balance and unopened case counters (mirrored in the preference store),
// race hand-over data and the checkpoint carry-over. Main thread only.
#pragma once

#include <string>

class Globals {
public:
    Globals() = delete;

    static inline bool haveInternet = true;        // network reachable at start-up
    static inline std::string nickname = "playa";  // display name, set by sign-in

    // Mirrored in the store as "bpoints" and "CasesI_count" .. "CasesIV_count".
    static inline int points = 0;          // BP balance
    static inline int CasesI_count = 0;    // knife cases
    static inline int CasesII_count = 0;   // elite cases
    static inline int CasesIII_count = 0;  // gloves cases
    static inline int CasesIV_count = 0;   // firearms cases
    static inline bool AutoR = false;      // restart automatically after death

    // Mode flags: written together by the modeManager handlers; the two
    // spectator flags are also flipped by the in-map role switches.
    static inline bool isOffline = false;
    static inline bool isRace = false;
    static inline bool isSpeedrun = false;  // also set in every surf mode
    static inline bool isSurfMode = false;
    static inline bool isMP_SpectatorHost = false;
    static inline bool isMP_SpectatorView = false;

    // The run.
    static inline float Time = 0.0f;  // run clock, seconds
    static inline bool Dead = false;
    static inline bool Finish = false;

    // Checkpoint carry-over into the next map start.
    static inline bool inGame = false;
    static inline int lastRespawn = 0;
    static inline float lastTime = 0.0f;

    // Race hand-over from the room screens to the race controller.
    static inline std::string raceRoomName;
    static inline std::string raceMap;  // scene name or speed name
    static inline std::string racePass;
    static inline std::string raceWName;
    static inline std::string raceWTime;
    static inline float raceresettime = 0.0f;  // kept spelling; negative: idle

    // The room and "map" text of the all-rooms slot the player last tapped.
    static inline std::string MP_SpectatorViewRoom;
    static inline std::string MP_SpectatorViewMap;

    static inline int difficulty = 0;  // map-list tab to reopen in the menu

    // Seeds the five counters (0 BP, one case of each kind) and "nickname"
    // when missing, reads them and "enableAutoR" back, then saves the store.
    static void loadSaved();

    // Each adds or subtracts, writes the counter's key and saves at once.
    // None checks its argument: callers test the balance first.
    static void receivePoints(int summ);  // kept spelling
    static void spendPoints(int summ);  // kept spelling
    static void receiveCasesI(int quant);
    static void spendCasesI(int quant);
    static void receiveCasesII(int quant);
    static void spendCasesII(int quant);
    static void receiveCasesIII(int quant);
    static void spendCasesIII(int quant);
    static void receiveCasesIV(int quant);
    static void spendCasesIV(int quant);
};
