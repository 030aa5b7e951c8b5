// The other players' name labels and rank badges over their bodies: each
// active "nameLabel" text under an object of a player-figure tag (GameLook)
// other than our own, drawn at its place in the view, with its "rankBadge" child (a text
// holding the badge number) as a disc beside the name.
#pragma once

#include "platform/render/CameraView.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class Engine;
}

namespace render {

void drawPlayerLabels(const engine::Engine& engine, const CameraView& camera, ImDrawList* draw, ImFont* font,
                      float width, float height);

}  // namespace render
