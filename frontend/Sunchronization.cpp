/*
 * Walks the boards through a chain of callbacks, not a loop: synchronize requests one board, and
 * its answer stores the score, moves lastchanged on and calls synchronize for the next. The stop
 * flag and the connection are tested at the head of each step. The progress text serves as state
 * too, since shownProgress reads it back to decide whether a chain goes on.
 */
#include "frontend/Sunchronization.h"

#include "core/Globals.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/Services.h"

#include <charconv>

void Sunchronization::Sync() {
    stop = false;
    synchronize(lastchanged);
}

void Sunchronization::AutoDistruct() {
    // Only raises the flag. A request already out still stores its score and advances lastchanged;
    // the next synchronize call then switches the object off.
    stop = true;
}

int Sunchronization::shownProgress() const {
    if (!SyncValueText) return 0;
    std::string shown = SyncValueText->text;
    if (!shown.empty() && shown.back() == '%') shown.pop_back();
    int value = 0;
    auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), value);
    // A text that is not a number holds no chain back.
    return ec == std::errc() && end == shown.data() + shown.size() ? value : 0;
}

void Sunchronization::synchronize(int n) {
    if (stop) {
        gameObject().setActive(false);
        return;
    }
    // lastchanged is left alone here, so the next Sync resumes at the board that was not asked.
    if (!services::gameServices().isSignedIn() || !Globals::haveInternet) {
        if (ErrorObj[0]) ErrorObj[0]->setActive(true);
        if (ErrorObj[1]) ErrorObj[1]->setActive(false);
        gameObject().setActive(false);
        return;
    }
    // Lists shorter than the 100 boards end the pass where they end.
    const int boards = std::min<int>(kBoardCount, static_cast<int>(std::min(mapids.size(), mapnames.size())));
    // End of the pass: the position and text return to 0 so that the next Sync starts over, and
    // only here are the readouts refreshed.
    if (n >= boards) {
        lastchanged = 0;
        if (SyncValueText) SyncValueText->text = "0%";
        gameObject().setActive(false);
        if (UpdateStatRecords) UpdateStatRecords();
        return;
    }
    engine::Ref<Sunchronization> self(this);
    const std::size_t index = static_cast<std::size_t>(n);
    services::gameServices().loadScores(
        mapids[index], services::ScoreQuery{1}, [self, index](const services::ScoresResult& r) {
            Sunchronization* me = self.get();
            if (!me) return;  // the menu is gone
            // A failed answer or a board without an own score leaves the local record as it was,
            // yet the chain still moves on.
            if (r.valid && r.own) {
                // The board's value wins over the local record, better or worse.
                prefs::store().setFloat(me->mapnames[index], static_cast<float>(r.own->scoreMs) / 1000.0f);
                prefs::store().save();
            }
            const int next = static_cast<int>(index) + 1;
            me->lastchanged = next;
            // If the text shows "7%" and next is 5, this chain ends; with next 7 or more it goes
            // on.
            if (next >= me->shownProgress()) {
                if (me->SyncValueText) me->SyncValueText->text = std::to_string(next) + "%";
                me->synchronize(next);
            }
        });
}
