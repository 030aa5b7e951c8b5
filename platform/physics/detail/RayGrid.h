// Vertical rays (the bot's landing probes, ground checks) against level
// geometry without walking Bullet's broadphase tree: objects that do not
// move (static colliders and triggers) are bucketed once by their bounds in
// a grid over the ground plane, so a vertical ray looks at one cell plus the
// few things that move (bodies, controllers, colliders game code moved since
// the grid was built). The grid is rebuilt on the first query after the
// world's objects changed, and gives up (the caller walks the broadphase as
// before) when too much moves for a cell lookup to pay.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace physics::detail {

class RayGrid {
public:
    // Objects were added or removed: rebuild before the next query.
    void invalidate() { valid_ = false; }
    // Game code moved an object that may be in the grid.
    void moved(const btCollisionObject* object);

    // Every object whose bounds the segment x = x, z = z, y in [yLow, yHigh]
    // may meet, in the world's object order for the grid's part. False (and
    // nothing listed) when the grid cannot answer.
    bool candidates(const btCollisionWorld& world, btScalar x, btScalar z, btScalar yLow, btScalar yHigh,
                    std::vector<const btCollisionObject*>& out);

private:
    void build(const btCollisionWorld& world);
    static bool fixedInPlace(const btCollisionObject& o);

    bool valid_ = false;
    bool usable_ = false;
    btScalar minX_ = 0, minZ_ = 0, cell_ = 1;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<const btCollisionObject*>> cells_;
    std::vector<const btCollisionObject*> large_;   // too big for cells: always looked at
    std::vector<const btCollisionObject*> moving_;  // bodies and controllers, read live
    std::unordered_set<const btCollisionObject*> moved_;
};

}  // namespace physics::detail
