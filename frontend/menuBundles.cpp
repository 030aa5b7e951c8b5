// The menu's road into a downloadable map: the broker fetches its bundle
// (or hands over the one it holds), then the map's scene loads and places
// it. A failed download leaves the menu as it was, with a notice.
#include "frontend/bundles/MapsUpdater.h"
#include "frontend/menuManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Graphic.h"

void menuManager::UpdateCurMap(const std::string& thisname) {
    frontend::MapsUpdater* broker = frontend::findBroker(engine());
    if (!broker) {
        OnObjLoadFailed(thisname, "no map broker in this scene");
        return;
    }
    broker->LoadMap(thisname, this);
}

void menuManager::OnObjLoaded(const frontend::BundlePtr& bundle) {
    if (!bundle) return;
    if (!engine().scenes().load(bundle->name)) engine::log::warn("menu: no scene for the bundle \"" + bundle->name + "\"");
    prefs::store().save();
}

void menuManager::OnObjLoadFailed(const std::string& name, const std::string& error) {
    engine::log::warn("menu: cannot download " + name + ": " + error);
    engine::GameObject* panel = downloadFailed_panel.get();
    if (!panel) return;
    if (engine::GameObject* message = panel->findChild("card/message"))
        if (auto* text = message->getComponent<ui::Text>())
            text->text = "The map " + frontend::sceneOfBundleName(name) + " could not be downloaded. Try again later.";
    panel->setActive(true);
}
