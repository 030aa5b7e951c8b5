// Who a player object shows: its rank badge and the first-person hands
// holding the equipped weapon skin in the equipped gloves. The owner's copy
// shows its own stored equipment (when "showHands" is on) and, as a host,
// sends it with its rank to Others whenever another player enters the room
// ("RPC_SyncSkins", "RPC_SyncRank"); the other copies show what arrives.
// It also carries the slash: a 2-unit ray ahead that knocks a hit player
// 1 unit up on its owner's device ("RPC_TakeItBoy").
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rooms/RoomCallbacks.h"

#include <array>

class PlayerAppearance : public engine::Component, public rooms::RoomCallbacks {
public:
    // Hand models, one per weapon family; children of `hands` by these names.
    static constexpr std::array<const char*, 9> kFamilyModels = {
        "handsKnife", "handsBayonet", "handsButterfly", "handsKarambit", "handsGlock18",
        "handsUSP",   "handsAK47",    "handsM4A1",      "handsAWP"};
    static constexpr int kKnifeFamilies = 4;  // the first four: hidden before a model is chosen
    static constexpr float kSlashReach = 2.0f;
    static constexpr float kKnockHeight = 1.0f;
    static constexpr double kHitSplashSeconds = 1.0;

    // The family (index into kFamilyModels) of a weapon item id; -1 outside 1..30.
    static int familyOf(int weaponId);

    engine::ObjectRef hands, rankBadge;
    int curr_invID = 0, curr_invIDGloves = 0;  // the owner's equipment (own copy)
    // What the copy shows: weapon and glove material (item ids), the rank
    // picture index; 0 / -1 while nothing is shown.
    int weaponSkin = 0, gloveSkin = 0, shownFamily = -1, rankPicture = -1, shownRank = -1;

    void awake() override;
    void start() override;
    void onPlayerEnteredRoom(const rooms::Player& player) override;

    // The run set-up's step for the owner's hands.
    void showOwnHands();
    void setSkinsIDs(int knifeID, int glovesID);  // other players' copies only
    void setRankIDs(int rankID);                  // other players' copies only
    void Slash();
    // Another player's slash hit the owner's copy: knocked up (a replay
    // plays the knock back through here).
    void takeIt();

private:
    bool ownedLocally() const;
    void showWeapon(int weaponId, int glovesId);
    engine::Routine hitSplash();
    rooms::Subscription subscription_;
};
