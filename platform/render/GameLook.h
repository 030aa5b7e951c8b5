// What the renderer must know of the game it draws: where the local player
// and the view camera are, the colour and surface of each contact tag, and
// the rank pictures. The renderer knows no game names; the game fills this
// table once at start-up (app/RenderLook.h) and the renderer reads it on the
// main thread. An empty table draws every object in the ground's colour and
// finds no player.
#pragma once

#include "platform/render/DrawItem.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace render {

struct TagLook {
    std::string tag;
    glm::vec4 colour{1.0f};
    Surface surface = Surface::Plain;
    bool playerFigure = false;  // capsules with this tag are other players: drawn as a figure, labelled
};

struct GameLook {
    // The local player's object: its body is not drawn, its hands are, the
    // mouse steers only while it exists.
    std::string localPlayer;
    // Where the view camera is looked for, first found first: the player's
    // first-person camera, a viewer's, a free one.
    std::vector<std::string> cameras;
    std::vector<TagLook> tags;
    // The rank pictures, lowest rank first, in four equal groups (bronze,
    // silver, gold, diamond) for the badge drawn where a build has no
    // picture files.
    std::vector<std::string> rankPictures;
};

const GameLook& gameLook();
void setGameLook(GameLook look);

// The local player's object, if the scene has one.
const engine::GameObject* localPlayer(const engine::Engine& engine);
// The row of a tag; null for a tag the game gave no look.
const TagLook* tagLook(std::string_view tag);
// Index of a rank picture in rankPictures; -1 for any other picture name.
int rankPictureIndex(std::string_view picture);

}  // namespace render
