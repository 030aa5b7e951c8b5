/*
 * Builds the manager on an object of its own, then the two buttons that call it and the progress
 * panel it is handed to show its state. The panel and caption pointers are set last, so the
 * manager must not start a transfer before the build returns.
 */
#include "remote/CloudSaveUi.h"

#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/ui/WidgetFactory.h"
#include "remote/ClientSecrets.h"
#include "remote/cloudsaveManager.h"

namespace remote {

namespace {

// The search begins at the object itself and takes the nearest Canvas on the way up.
engine::GameObject& canvasOf(engine::GameObject& o) {
    for (engine::GameObject* p = &o; p; p = p->parent())
        if (p->getComponent<ui::Canvas>()) return *p;
    return o;
}

}  // namespace

cloudsaveManager& buildCloudSaveUi(engine::Engine& e, engine::GameObject& parent, const CloudSaveUiOptions& options) {
    engine::GameObject& holder = e.createObject("cloudsaveManager");
    auto& manager = holder.addComponent<cloudsaveManager>();
    // An option holding empty text still counts as given; only an unset one falls back to the
    // default.
    manager.url = options.url.value_or(core::settings().services.cloudSaveUrl);
    manager.secretKey = options.secretKey.value_or(clientSecrets().cloudSaveKey);

    // With the default width of 420 and gap of 40 this is 230: the buttons sit at -230 and 230,
    // 460 apart, which leaves the 40 between them.
    const float half = (options.buttonSize.x + options.gap) * 0.5f;
    engine::GameObject& save = ui::makeButton(
        e, "cloudSaveButton", parent, ui::Placement::at(options.anchor, {-half, 0.0f}, options.buttonSize), "Save to cloud");
    engine::GameObject& load = ui::makeButton(
        e, "cloudLoadButton", parent, ui::Placement::at(options.anchor, {half, 0.0f}, options.buttonSize), "Load from cloud");
    // The buttons are on other objects than the manager and may outlive it; a click then finds the
    // reference empty and does nothing.
    engine::Ref<cloudsaveManager> ref(&manager);
    save.getComponent<ui::Button>()->onClick.addListener([ref] {
        if (cloudsaveManager* m = ref.get()) m->Save();
    });
    load.getComponent<ui::Button>()->onClick.addListener([ref] {
        if (cloudsaveManager* m = ref.get()) m->Load();
    });

    // Made last, so it is drawn over the buttons and takes their touches.
    engine::GameObject& panel =
        ui::makePanel(e, "cloudProgressPanel", canvasOf(parent), ui::Placement::fill(), ui::Color{0.0f, 0.0f, 0.0f, 0.75f});
    engine::GameObject& caption =
        ui::makeText(e, "cloudProgressText", panel, ui::Placement::at({0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 120.0f}),
                     cloudSaveCaption(0), 72.0f);
    panel.setActive(false);
    manager._panel = &panel;
    manager._progr = caption.getComponent<ui::Text>();
    return manager;
}

}  // namespace remote
