// Kept name: see docs/NAMES.md.
// Pulls the player's own leaderboard scores back into the local records:
// the 100 boards (classic boards of the menu's 50 maps, then their speed
// boards) one after the other, each asked only when the previous answered.
// The progress text shows how many boards are done. Pressing synchronise
// again while a chain runs starts a second chain at the same board; a chain
// that finds the shown number ahead of it ends, so the one in front carries
// on. The menu fills the three lists when it starts.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class Sunchronization : public engine::Component {
public:
    static constexpr int kBoardCount = 100;

    engine::Ref<ui::Text> SyncValueText;        // "N%"
    std::array<engine::ObjectRef, 2> ErrorObj;  // shown / hidden when sync cannot run
    std::vector<std::string> mapids;            // board ids
    std::vector<std::string> iosmapids;         // filled, not used
    std::vector<std::string> mapnames;          // record keys
    bool stop = false;
    int lastchanged = 0;  // where the next synchronisation resumes
    // The menu's record readouts (menuManager::UpdateStatRecords).
    std::function<void()> UpdateStatRecords;

    // The synchronise control: clears stop, resumes at lastchanged.
    void Sync();
    // The stop control.
    void AutoDistruct();
    void synchronize(int n);

private:
    int shownProgress() const;
};
