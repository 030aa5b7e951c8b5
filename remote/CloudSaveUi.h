// The menu's cloud-save scene data: the manager object, its two buttons and
// the progress panel. The menu builder calls buildCloudSaveUi once with the
// menu canvas (or the panel the buttons belong on), then wires the seven
// refresh targets of the returned manager to its own components:
//
//     cloudsaveManager& cloud = remote::buildCloudSaveUi(e, settingsPanel);
//     cloud._invManager = &inventory;   // ... the other six the same way
//
// Objects made (names are what tests and scripts look up):
//   "cloudsaveManager"          root object with the cloudsaveManager
//   <parent>/"cloudSaveButton"  "Save to cloud" -> cloudsaveManager::Save
//   <parent>/"cloudLoadButton"  "Load from cloud" -> cloudsaveManager::Load
//   <canvas>/"cloudProgressPanel" full-screen panel over the buttons (hidden
//                               until a transfer runs), holding
//   "cloudProgressPanel/cloudProgressText" the "n/14" caption
// The address is the settings' cloud_save_url and the key the client's
// secret (remote/ClientSecrets.h), unless the options give others.
#pragma once

#include "platform/ui/Rect.h"

#include <optional>
#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class cloudsaveManager;

namespace remote {

struct CloudSaveUiOptions {
    std::optional<std::string> url;        // default: core::settings().services.cloudSaveUrl
    std::optional<std::string> secretKey;  // default: clientSecrets().cloudSaveKey
    // Where the two buttons sit in `parent` (reference units), side by side.
    ui::vec2 anchor{0.5f, 0.85f};
    ui::vec2 buttonSize{420.0f, 110.0f};
    float gap = 40.0f;
};

// `parent` must be part of a canvas; the panel goes on the top of that
// canvas (or on `parent` when there is none) so it covers the buttons.
cloudsaveManager& buildCloudSaveUi(engine::Engine& e, engine::GameObject& parent, const CloudSaveUiOptions& options = {});

}  // namespace remote
