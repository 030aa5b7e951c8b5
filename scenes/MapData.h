// A map scene as plain data: what maps/data/*.json files hold (the format
// is described for map makers in maps/FORMAT.md). Loaded and checked once
// by MapLoader; the scene builder turns it into objects.
#pragma once

#include "platform/engine/Math.h"
#include "platform/render/WorldTheme.h"

#include <optional>
#include <string>
#include <vector>

namespace scenes {

using engine::vec3;

// Tags the player's contact rules test; an empty tag is "Untagged".
inline constexpr const char* kTagDeadly = "Deadly";
inline constexpr const char* kTagFinish = "Finish";
inline constexpr const char* kTagTeleport = "Teleport";
inline constexpr const char* kTagSurf = "SurfPlanka";

// An oriented box: centre and full size in world units, rotation as Euler
// degrees (pitch about x, yaw about y, roll about z; engine::fromEuler).
struct Box {
    vec3 center{0.0f};
    vec3 size{1.0f};
    vec3 rotation{0.0f};
};

struct Pose {
    vec3 position{0.0f};
    float yaw = 0.0f;  // degrees; 0 faces +z, positive turns right
};

struct ColliderDef {
    std::string name;
    Box box;
    std::string tag;  // "" or one of the tags above
};

struct RespawnPointDef {
    int id = 0;  // checkpoint number, 1 or more
    Pose pose;
};

struct CheckpointDef {
    int respawnID = 0;
    Box box;
};

// A vertical lift: a trigger column the player rises in.
struct LiftDef {
    Box box;
};

struct AnnouncerDef {
    Box box;
    bool isImpressive = false;
    bool isPerfect = false;
    bool isGodlike = false;
};

// A "Teleport" box and where touching it sends the player.
struct TeleporterDef {
    Box box;
    Pose destination;
};

struct SpinnerDef {
    std::string name;
    vec3 position{0.0f};
};

struct BillboardDef {
    std::string name;
    vec3 position{0.0f};
    std::string text;
};

// How the bot travels from a waypoint to the next one.
enum class Segment { Hop, Surf, Lift, Teleport };

struct WaypointDef {
    vec3 position{0.0f};
    Segment segment = Segment::Hop;
};

struct MapData {
    std::string name;  // scene name
    // How the course is drawn when the file names a theme; see themeOf.
    std::optional<render::Theme> theme;
    float length = 0.0f;  // course length along the waypoints, world units
    Pose player;  // the player placeholder: spawn and start of every run
    std::vector<ColliderDef> colliders;
    std::vector<RespawnPointDef> respawnPoints;
    std::vector<CheckpointDef> checkpoints;
    std::vector<LiftDef> lifts;
    std::vector<AnnouncerDef> announcers;
    std::vector<TeleporterDef> teleporters;
    std::vector<SpinnerDef> spinners;
    std::vector<BillboardDef> billboards;
    std::vector<WaypointDef> waypoints;
};

const char* segmentName(Segment s);

// The theme a map is drawn with: its own, else the one its name suggests.
inline render::Theme themeOf(const MapData& m) { return m.theme.value_or(render::themeForMapName(m.name)); }

}  // namespace scenes
