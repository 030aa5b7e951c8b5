/*
 * Lists the objects a vertical ray may meet, using a grid of cells over the x-z plane. build puts
 * fixed objects into cells, or into large_ when they span too many, and the others into moving_;
 * candidates builds when needed, then looks at one cell and both lists. valid_ says the grid
 * matches the world's set of objects, usable_ that it can answer. The lists hold plain pointers,
 * so invalidate must follow each removal before the next query.
 */
#include "platform/physics/detail/RayGrid.h"

#include <algorithm>
#include <cmath>

namespace physics::detail {

namespace {

constexpr btScalar kMinCell = 2.0f;       // metres
constexpr int kMaxCellsPerSide = 512;
// Courses are long and narrow, so "one object per cell" by area leaves
// several in the cells a course crosses: finer cells test fewer bounds.
constexpr btScalar kCellsPerObjectSide = 4.0f;
constexpr int kMaxCellsPerObject = 256;   // bigger ones go to the always-tested list
constexpr std::size_t kMaxMoving = 64;    // more than this: the broadphase walk is cheaper

// Reads the bounds the broadphase holds at the time of the query, so an object that moved is
// tested where it is now, not where build found it.
bool boundsMeet(const btCollisionObject& o, btScalar x, btScalar z, btScalar yLow, btScalar yHigh) {
    const btBroadphaseProxy* p = o.getBroadphaseHandle();
    if (!p) return false;
    return x >= p->m_aabbMin.x() && x <= p->m_aabbMax.x() && z >= p->m_aabbMin.z() && z <= p->m_aabbMax.z() &&
           yHigh >= p->m_aabbMin.y() && yLow <= p->m_aabbMax.y();
}

}  // namespace

// Level colliders and triggers; not bodies, and not controller capsules
// (kinematic, which Bullet marks static too).
bool RayGrid::fixedInPlace(const btCollisionObject& o) {
    const int flags = o.getCollisionFlags();
    if (flags & btCollisionObject::CF_KINEMATIC_OBJECT) return false;
    // A ghost counts without the static flag. The last test keeps out static rigid bodies, whose
    // internal type is a different one.
    if (o.getInternalType() == btCollisionObject::CO_GHOST_OBJECT) return true;
    return (flags & btCollisionObject::CF_STATIC_OBJECT) && o.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT;
}

void RayGrid::moved(const btCollisionObject* object) {
    // Without a grid in use there is nothing to correct: the next build reads the new bounds.
    if (!valid_ || !usable_ || !fixedInPlace(*object)) return;
    // The old cell entry stays, and candidates skips it by looking in moved_. The set also keeps
    // an object that moves repeatedly from being listed twice.
    if (moved_.insert(object).second) moving_.push_back(object);
    if (moving_.size() > kMaxMoving) usable_ = false;
}

void RayGrid::build(const btCollisionWorld& world) {
    // Set before the early returns, so that a world the grid cannot serve is not scanned again on
    // each query.
    valid_ = true;
    usable_ = false;
    cells_.clear();
    large_.clear();
    moving_.clear();
    moved_.clear();
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    btScalar minX = BT_LARGE_FLOAT, minZ = BT_LARGE_FLOAT, maxX = -BT_LARGE_FLOAT, maxZ = -BT_LARGE_FLOAT;
    int fixed = 0;
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& o = *objects[i];
        if (!fixedInPlace(o)) {
            moving_.push_back(&o);
            continue;
        }
        const btBroadphaseProxy* p = o.getBroadphaseHandle();
        if (!p) continue;
        minX = std::min(minX, p->m_aabbMin.x());
        minZ = std::min(minZ, p->m_aabbMin.z());
        maxX = std::max(maxX, p->m_aabbMax.x());
        maxZ = std::max(maxZ, p->m_aabbMax.z());
        ++fixed;
    }
    if (moving_.size() > kMaxMoving || fixed == 0) return;
    const btScalar width = maxX - minX, depth = maxZ - minZ;
    // A few cells per object, within the size limits.
    btScalar cell = std::sqrt(std::max(width * depth, btScalar(1)) / btScalar(fixed)) / kCellsPerObjectSide;
    // Example: 100 objects over 200 x 50 m give sqrt(10000 / 100) / 4 = 2.5 m, above all the
    // limits, hence 81 columns and 21 rows.
    cell = std::max({cell, kMinCell, width / kMaxCellsPerSide, depth / kMaxCellsPerSide});
    if (!std::isfinite(cell)) return;
    minX_ = minX;
    minZ_ = minZ;
    cell_ = cell;
    // The extra column takes bounds that end exactly on the far edge: in the example 200 / 2.5 is
    // index 80, the last of 81.
    columns_ = std::max(1, static_cast<int>(std::ceil(width / cell)) + 1);
    rows_ = std::max(1, static_cast<int>(std::ceil(depth / cell)) + 1);
    cells_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& o = *objects[i];
        const btBroadphaseProxy* p = o.getBroadphaseHandle();
        if (!fixedInPlace(o) || !p) continue;
        // No lower clamp is needed, since minX_ is the smallest bound of the fixed objects and the
        // index cannot be negative.
        const int x0 = static_cast<int>((p->m_aabbMin.x() - minX_) / cell_);
        const int x1 = std::min(columns_ - 1, static_cast<int>((p->m_aabbMax.x() - minX_) / cell_));
        const int z0 = static_cast<int>((p->m_aabbMin.z() - minZ_) / cell_);
        const int z1 = std::min(rows_ - 1, static_cast<int>((p->m_aabbMax.z() - minZ_) / cell_));
        // With 2.5 m cells an object of 50 x 50 m can cover 21 x 21 = 441 cells, so it goes to
        // large_.
        if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsPerObject) {
            large_.push_back(&o);
            continue;
        }
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(z) * columns_ + x].push_back(&o);
    }
    usable_ = true;
}

bool RayGrid::candidates(const btCollisionWorld& world, btScalar x, btScalar z, btScalar yLow, btScalar yHigh,
                         std::vector<const btCollisionObject*>& out) {
    out.clear();
    if (!valid_) build(world);
    if (!usable_) return false;
    auto consider = [&](const btCollisionObject* o) {
        if (boundsMeet(*o, x, z, yLow, yHigh)) out.push_back(o);
    };
    // Floor comes before the range check because a plain cast would turn -0.5 into 0 and put a
    // point outside the grid into its first column.
    const btScalar cx = std::floor((x - minX_) / cell_), cz = std::floor((z - minZ_) / cell_);
    // Outside the grid there is no cell to look at, but large_ and moving_ are still searched.
    if (cx >= 0 && cz >= 0 && cx < btScalar(columns_) && cz < btScalar(rows_)) {
        const auto& cell = cells_[static_cast<std::size_t>(cz) * columns_ + static_cast<std::size_t>(cx)];
        if (moved_.empty()) {
            for (const btCollisionObject* o : cell) consider(o);
        } else {
            for (const btCollisionObject* o : cell)
                if (!moved_.count(o)) consider(o);
        }
    }
    for (const btCollisionObject* o : large_)
        if (moved_.empty() || !moved_.count(o)) consider(o);
    for (const btCollisionObject* o : moving_) consider(o);
    // In the world's order (what moved is listed in the order it moved), so
    // a tie between two equally near surfaces goes the same way every run.
    if (out.size() > 1)
        std::sort(out.begin(), out.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
    return true;
}

}  // namespace physics::detail
