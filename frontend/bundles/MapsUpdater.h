// The map bundle broker. The one in the menu (empty local_loadname, on the
// object that carries the chat window into map scenes) holds every bundle
// loaded this game and asks the download queue for the others. The copy in
// a downloadable map's scene (local_loadname "maps/<scene>") places the
// map's content from the broker's bundle when it starts.
#pragma once

#include "frontend/bundles/BundleTypes.h"
#include "frontend/bundles/LoadBundle.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace frontend {

class MapsUpdater : public engine::Component, public BundleOwner {
public:
    MapsUpdater();

    std::string local_loadname;
    std::vector<std::string> maps_names;  // "maps/" + each downloadable map
    std::vector<BundlePtr> loaded_objs;   // parallel to maps_names; empty: not loaded
    engine::Ref<LoadBundle> LB;
    engine::Ref<MapsUpdater> MU;

    // Makes sure bundle `lname` is loaded and tells `owner` (a BundleOwner).
    void LoadMap(const std::string& lname, engine::Component* owner);
    void OnObjLoaded(const BundlePtr& bundle) override;

    // The held bundle of `lname`, or nullptr.
    BundlePtr held(const std::string& lname) const;
    // True once the in-map copy has placed its map.
    bool placed() const { return placed_; }

    void start() override;

private:
    bool placed_ = false;
};

// The broker of this game: the MapsUpdater with an empty local_loadname,
// or nullptr.
MapsUpdater* findBroker(engine::Engine& e);

// Puts the download queue and the broker on the object that carries the
// chat window ("CanvasChat"; a carried object of its own when there is
// none) unless a broker exists. Returns the broker.
MapsUpdater& ensureBundleBroker(engine::Engine& e);

}  // namespace frontend
