// Kept name: see docs/NAMES.md.
// Cloud save in the main menu: copies the economy progress (BP, the four
// case counters, the rank and both inventories with their equipped items)
// to the cloud-save service and back, one request per value in a fixed
// order of 14 steps, while the progress panel shows "0/14" .. "14/14".
// The account is the player's game-services account (user name and id).
//
// `Save` and `Load` are bound to the menu's two buttons (buildCloudSaveUi in
// remote/CloudSaveUi.h builds them with the panel). A failed upload is
// neither retried nor reported; a failed download, or a received text that
// is not a value of the key's kind, keeps the local value. After a load the
// menu is refreshed: Globals, then the start of the seven menu components
// below, each followed by a pause of 0.1 s.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <string>

namespace remote {

enum class CloudValueKind { Integer, IntArray };

struct CloudSaveStep {
    const char* key;  // preference key, also the identifier at the service
    CloudValueKind kind;
};

inline constexpr int kCloudSaveSteps = 14;
// Transfer order; step n shows the caption "n/14" while its value travels.
const std::array<CloudSaveStep, kCloudSaveSteps>& cloudSaveSteps();
// "n/14".
std::string cloudSaveCaption(int step);
// The text a key's value travels as: the stored integer in decimal (0 when
// missing) or the stored text of the array, unchanged.
std::string cloudSaveText(const CloudSaveStep& step);

}  // namespace remote

class cloudsaveManager : public engine::Component {
public:
    engine::ObjectRef _panel;     // shown while a save or load runs
    engine::Ref<ui::Text> _progr;  // "n/14"
    std::string username;         // the signed-in user's display name
    std::string password;         // the signed-in user's id
    std::string secretKey;        // the service's key; never shown or logged
    std::string url;              // the cloud-save address
    // Scene data. A key the service does not hold keeps its local value, so
    // this is read only for a value the service holds.
    std::string defaultValue = "0";

    // Refreshed after a load, in this order after Globals. Any may be empty.
    engine::Ref<engine::Component> _invManager;
    engine::Ref<engine::Component> _caseManager;
    engine::Ref<engine::Component> _shopManager;
    engine::Ref<engine::Component> _multiplayerManager;
    engine::Ref<engine::Component> _platformManager;
    engine::Ref<engine::Component> _modeManager;
    engine::Ref<engine::Component> _ranksManager;

    // For tools: whether a sequence runs, and how many of its transfers got
    // no success answer (skipped when not signed in, refused, failed, or a
    // received text that was not kept).
    bool running = false;
    int failedTransfers = 0;

    void start() override;

    void Save();  // the save button
    void Load();  // the load button

    engine::Routine InitSave();
    engine::Routine InitLoad();
    engine::Routine DoSave(std::string id, int value);
    engine::Routine DoSaveInv(std::string id);
    engine::Routine DoLoad(std::string id);
    engine::Routine DoLoadInv(std::string id);

private:
    void setCaption(int step);
    void showPanel(bool on);
    void takeAccount();
    engine::Routine upload(std::string id, std::string text);
    engine::Routine download(std::string id, remote::CloudValueKind kind);
};
