// Scenes: a build list (index -> scene name) and a builder per scene name.
// Loads are deferred to the end of the frame: objects not carried over are
// destroyed, the builder creates the new scene's objects, awake runs on them,
// and start runs before their first update.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct ActiveScene {
    std::string name;
    int buildIndex = -1;  // -1 when the scene is not in the build list
};

class SceneManager {
public:
    // Builds the objects of a scene into the engine.
    using Builder = std::function<void(Engine&)>;
    // Builder for names without their own builder (map scenes from data
    // files); returns false when it cannot build that name.
    using FallbackBuilder = std::function<bool(Engine&, const std::string& name)>;
    // Whether the fallback can build a name; asked before the current scene
    // is torn down, so a missing or broken map never leaves an empty scene.
    using CanBuild = std::function<bool(const std::string& name)>;
    using LoadedListener = std::function<void(const ActiveScene&)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}

    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    int buildIndexOf(const std::string& name) const;  // -1 when absent
    std::string nameAt(int buildIndex) const;         // empty when out of range

    void registerBuilder(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
    void setFallbackBuilder(FallbackBuilder builder, CanBuild canBuild = {}) {
        fallback_ = std::move(builder);
        fallbackCanBuild_ = std::move(canBuild);
    }
    bool canBuild(const std::string& name) const;

    // Deferred to the end of the frame. Returns false (and loads nothing)
    // for a name that has no builder.
    bool load(const std::string& name);
    bool load(int buildIndex);
    // Loads at once; for tools and tests outside a frame.
    bool loadNow(const std::string& name);

    const ActiveScene& active() const { return active_; }
    bool loadPending() const { return pending_.has_value(); }

    int addLoadedListener(LoadedListener listener);
    void removeLoadedListener(int id);

private:
    friend class Engine;
    void applyPending();
    bool build(const std::string& name);

    Engine& engine_;
    std::vector<std::string> buildList_;
    std::map<std::string, Builder> builders_;
    FallbackBuilder fallback_;
    CanBuild fallbackCanBuild_;
    std::optional<std::string> pending_;
    ActiveScene active_;
    std::map<int, LoadedListener> listeners_;
    int nextListener_ = 1;
};

}  // namespace engine
