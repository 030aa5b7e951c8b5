/*
 * Keeps downloaded map bundles in a list parallel to their names and answers a request for one
 * either at once or through the download queue. One class plays two parts, told apart by
 * local_loadname. When it is empty, the instance stores what OnObjLoaded delivers; when it is set,
 * start() takes the bundle from the other instance through findBroker and held() and builds the
 * map scene from it.
 */
#include "frontend/bundles/MapsUpdater.h"

#include "core/MapCatalogue.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "scenes/MapSceneBuilder.h"

#include <algorithm>

namespace frontend {

MapsUpdater::MapsUpdater() {
    for (const core::MapInfo& m : core::allMaps())
        if (core::isDownloadablePosition(m.buildPosition)) maps_names.push_back("maps/" + std::string(m.scene));
    // One empty slot per name, so an index found in maps_names is valid in loaded_objs; the two
    // must change together.
    loaded_objs.resize(maps_names.size());
}

BundlePtr MapsUpdater::held(const std::string& lname) const {
    const auto it = std::find(maps_names.begin(), maps_names.end(), lname);
    if (it == maps_names.end()) return nullptr;
    return loaded_objs[static_cast<std::size_t>(it - maps_names.begin())];
}

void MapsUpdater::LoadMap(const std::string& lname, engine::Component* owner) {
    const auto it = std::find(maps_names.begin(), maps_names.end(), lname);
    if (it == maps_names.end()) {
        engine::log::warn("bundles: \"" + lname + "\" is not a downloadable map");
        return;
    }
    if (BundlePtr b = loaded_objs[static_cast<std::size_t>(it - maps_names.begin())]) {
        if (auto* o = dynamic_cast<BundleOwner*>(owner)) o->OnObjLoaded(b);
        return;
    }
    // LoadMap can be called before start() has found a queue, so the lookup is repeated while LB
    // is empty.
    if (!LB) LB = engine::Ref<LoadBundle>(engine().findObjectOfType<LoadBundle>(true));
    if (LoadBundle* queue = LB.get()) queue->AddToQueue(lname, {this, owner});
}

void MapsUpdater::OnObjLoaded(const BundlePtr& bundle) {
    if (!local_loadname.empty() || !bundle) return;
    // The bundle carries the bare scene name while the list holds "maps/" + scene, so the prefix
    // is put back before the search.
    const auto it = std::find(maps_names.begin(), maps_names.end(), "maps/" + bundle->name);
    if (it != maps_names.end()) loaded_objs[static_cast<std::size_t>(it - maps_names.begin())] = bundle;
}

void MapsUpdater::start() {
    if (local_loadname.empty()) {
        LB = engine::Ref<LoadBundle>(engine().findObjectOfType<LoadBundle>(true));
        return;
    }
    if (placed_) return;
    MU = engine::Ref<MapsUpdater>(findBroker(engine()));
    BundlePtr bundle = MU ? MU->held(local_loadname) : nullptr;
    if (!bundle || !bundle->map) {
        engine::log::error("bundles: " + local_loadname + " is not loaded; the map stays empty");
        return;
    }
    // Set only once a bundle with a map is at hand, so a failed start() leaves placed() false.
    placed_ = true;
    scenes::buildMapScene(engine(), *bundle->map);
}

MapsUpdater* findBroker(engine::Engine& e) {
    for (MapsUpdater* m : e.findObjectsOfType<MapsUpdater>(true))
        if (m->local_loadname.empty()) return m;
    return nullptr;
}

MapsUpdater& ensureBundleBroker(engine::Engine& e) {
    if (MapsUpdater* broker = findBroker(e)) return *broker;
    engine::GameObject* holder = e.findIncludingInactive("CanvasChat");
    if (!holder) {
        holder = &e.createObject("MapsBroker");
        e.dontDestroyOnLoad(*holder);
    }
    // The queue goes on before the broker, whose start() looks for it.
    if (!holder->getComponent<LoadBundle>()) holder->addComponent<LoadBundle>();
    return holder->addComponent<MapsUpdater>();
}

}  // namespace frontend
