#include "platform/render/GameLook.h"

#include "platform/engine/Engine.h"

#include <algorithm>

namespace render {

namespace {
GameLook& installed() {
    static GameLook look;
    return look;
}
}  // namespace

const GameLook& gameLook() { return installed(); }

void setGameLook(GameLook look) { installed() = std::move(look); }

const engine::GameObject* localPlayer(const engine::Engine& engine) {
    const std::string& name = gameLook().localPlayer;
    return name.empty() ? nullptr : engine.find(name);
}

const TagLook* tagLook(std::string_view tag) {
    for (const TagLook& t : gameLook().tags)
        if (t.tag == tag) return &t;
    return nullptr;
}

int rankPictureIndex(std::string_view picture) {
    const std::vector<std::string>& pictures = gameLook().rankPictures;
    const auto it = std::find(pictures.begin(), pictures.end(), picture);
    return it == pictures.end() ? -1 : static_cast<int>(it - pictures.begin());
}

}  // namespace render
