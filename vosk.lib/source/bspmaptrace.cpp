// Sweeping a box through the BSP tree against the solid brushes, and the
// sliding and stepping moves built on it.
#include <algorithm>
#include <cmath>

#include "vosk/q3map/bspmap.h"

namespace BSPMAP {

namespace {

// Distance kept between a swept box and a brush, world units.
const float TRACE_EPSILON = 0.03125f;
// The highest ledge stepSlideMove climbs: 22 file units.
const float STEP_HEIGHT = 22 * MAP_SCALE;
// At most five hit-plane normals are kept per slide; once five are held, a further hit ends the
// slide.
const int MAX_CLIP_PLANES = 5;
// Each slide traces at most four times, and whatever velocity remains after the last pass is kept.
const int MOVE_PASSES = 4;
// Floors are surfaces whose normal has at least this upward component.
const float MIN_WALK_NORMAL_Y = 0.7f;

// Keeps split fractions in range: -0.2 becomes 0 and 1.3 becomes 1.
float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

// Sweeps a box of half-size extents from start to end. A fraction of 1 means nothing was hit;
// otherwise end is pulled back to the stopping point. checkBrush tests against result.start and
// result.end, the whole segment, not the node pieces.
TraceResult Map::trace(const Vector3& start, const Vector3& end, const Vector3& extents) const {
    TraceResult result;
    result.fraction = 1;
    result.start = start;
    result.end = end;
    result.extents = extents;
    result.normal = Vector3::zero();
    result.startSolid = false;
    if (nodes.size() > 0) {
        checkNode(result, 0, 0, 1, start, end);
    } else if (leaves.size() > 0) {
        checkLeaf(result, 0);
    }
    if (result.fraction < 1) result.end = start + (end - start) * result.fraction;
    return result;
}

// startFraction and endFraction give the part of the whole trace that p1 to p2 covers. A piece
// starting beyond the nearest hit so far is skipped. Negative indexes are leaves: -1 is leaf 0.
void Map::checkNode(TraceResult& result, int nodeIndex, float startFraction, float endFraction, const Vector3& p1,
                    const Vector3& p2) const {
    if (startFraction >= result.fraction) return;
    if (nodeIndex < 0) {
        checkLeaf(result, -(nodeIndex + 1));
        return;
    }
    const Node& node = nodes[nodeIndex];
    const Plane& plane = planes[node.plane];
    const Vector3& N = plane.normal;
    const Vector3& x = result.extents;
    const float startDist = N.dot(p1) - plane.distance;
    const float endDist = N.dot(p2) - plane.distance;
    // The box's half-size projected on the plane normal; extents (1,2,1) with normal (0,1,0) give
    // 2.
    const float offset = std::fabs(x.x * N.x) + std::fabs(x.y * N.y) + std::fabs(x.z * N.z);

    // The swept box lies wholly on one side of the plane, so only that child can hold a brush it
    // touches.
    if (startDist >= offset && endDist >= offset) {
        checkNode(result, node.front, startFraction, endFraction, p1, p2);
        return;
    }
    if (startDist < -offset && endDist < -offset) {
        checkNode(result, node.back, startFraction, endFraction, p1, p2);
        return;
    }

    // The sweep crosses the plane's slab, so it is split into two overlapping pieces padded by
    // offset and TRACE_EPSILON. With startDist 10, endDist -10 and offset 2: fraction1 =
    // 12.03125/20 = 0.6015625 for the front child and fraction2 = 7.96875/20 = 0.3984375 onward
    // for the back child.
    int nearChild, farChild;
    float fraction1, fraction2;
    if (startDist < endDist) {
        const float inv = 1.0f / (startDist - endDist);
        nearChild = node.back;
        farChild = node.front;
        fraction1 = (startDist - offset - TRACE_EPSILON) * inv;
        fraction2 = (startDist + offset + TRACE_EPSILON) * inv;
    } else if (startDist > endDist) {
        const float inv = 1.0f / (startDist - endDist);
        nearChild = node.front;
        farChild = node.back;
        fraction1 = (startDist + offset + TRACE_EPSILON) * inv;
        fraction2 = (startDist - offset - TRACE_EPSILON) * inv;
    } else {
        // With equal distances inside the slab, both children get the whole segment.
        nearChild = node.front;
        farChild = node.back;
        fraction1 = 1;
        fraction2 = 0;
    }
    fraction1 = clamp01(fraction1);
    fraction2 = clamp01(fraction2);

    const float middle1 = startFraction + (endFraction - startFraction) * fraction1;
    // The near child goes first, so a hit there lets the far child be skipped by the startFraction
    // check.
    checkNode(result, nearChild, startFraction, middle1, p1, p1 + (p2 - p1) * fraction1);
    const float middle2 = startFraction + (endFraction - startFraction) * fraction2;
    checkNode(result, farChild, middle2, endFraction, p1 + (p2 - p1) * fraction2, p2);
}

void Map::checkLeaf(TraceResult& result, int leafIndex) const {
    const Leaf& leaf = leaves[leafIndex];
    for (int i = 0; i < leaf.numLeafBrushes; ++i) {
        checkBrush(result, brushes[leafBrushes[leaf.firstLeafBrush + i]]);
        // A fraction of 0 cannot be beaten, so the remaining brushes are not tested.
        if (result.fraction == 0) return;
    }
}

void Map::checkBrush(TraceResult& result, const Brush& brush) const {
    if (brush.numBrushSides <= 0 || !solidTextures.test(brush.textureID)) return;

    // enterFraction keeps the latest plane entry and exitFraction the earliest exit; the box is
    // inside the brush only between them.
    float enterFraction = -1, exitFraction = 1;
    bool startsOut = false, endsOut = false;
    Vector3 hitNormal = Vector3::zero();
    const Vector3& x = result.extents;
    for (int i = 0; i < brush.numBrushSides; ++i) {
        const Plane& plane = planes[brushSides[brush.firstBrushSide + i].plane];
        const Vector3& N = plane.normal;
        // Picks the box corner furthest behind the plane, so the plane is shifted outward by the
        // box's reach along N.
        const Vector3 offset(N.x < 0 ? x.x : -x.x, N.y < 0 ? x.y : -x.y, N.z < 0 ? x.z : -x.z);
        const float dist = plane.distance - offset.dot(N);
        const float startDist = result.start.dot(N) - dist;
        const float endDist = result.end.dot(N) - dist;

        // Starting in front and not closing in, the box never enters this brush.
        if (startDist > 0 && endDist >= startDist) return;
        // Both ends behind this plane, so it does not limit the sweep.
        if (startDist <= 0 && endDist <= 0) continue;
        if (startDist > endDist) {
            // The entry point is pulled back by TRACE_EPSILON so the box stops short of the
            // surface.
            const float f = (startDist - TRACE_EPSILON) / (startDist - endDist);
            if (f > enterFraction) {
                enterFraction = f;
                hitNormal = N;
            }
        } else {
            const float f = (startDist + TRACE_EPSILON) / (startDist - endDist);
            if (f < exitFraction) exitFraction = f;
        }
        if (endDist > 0) endsOut = true;
        if (startDist > 0) startsOut = true;
    }

    // The start lies behind every plane: no hit fraction is recorded, and startSolid is set to
    // whether the end is behind them all too.
    if (!startsOut) {
        result.startSolid = !endsOut;
        return;
    }
    // A hit counts only if entry comes before exit, some plane was entered, and it is nearer than
    // the best so far; an entry just before the start is clamped to 0.
    if (enterFraction < exitFraction && enterFraction > -1 && enterFraction < result.fraction) {
        result.fraction = std::max(enterFraction, 0.0f);
        result.normal = hitNormal;
    }
}

void Map::clipVelocity(const Vector3& velocity, const Vector3& normal, Vector3& out, float overbounce) const {
    // Removes the velocity part along the normal, scaled by overbounce. (3,-4,0) against normal
    // (0,1,0) at 1.01 gives (3,0.04,0), and the snap below turns it into (3,0,0).
    out = velocity - normal * (velocity.dot(normal) * overbounce);
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(out[axis]) < 0.1f) out[axis] = 0;
    }
}

void Map::move(Vector3& position, Vector3& velocity, const Vector3& extents) const {
    // A zero velocity leaves the position untouched.
    if (velocity.length() > 0) slideMove(position, velocity, extents);
}

namespace {

// The slide of slideMove (clip false: it stops at the first plane hit that
// leaves it stuck) and of slideMoveClip (clip true: the velocity is clipped
// against the planes hit, or along their crease, and stops when it turns back).
void slide(const Map& map, Vector3& position, Vector3& velocity, const Vector3& extents, bool clip) {
    const Vector3 original = velocity;
    Vector3 planeList[MAX_CLIP_PLANES];
    int numPlanes = 0;
    for (int pass = 0; pass < MOVE_PASSES; ++pass) {
        const TraceResult r = map.trace(position, position + velocity, extents);
        // Starting inside a solid brush, the position stays and only the vertical velocity is
        // dropped.
        if (r.startSolid) {
            velocity.y = 0;
            return;
        }
        // Any progress moves the box and forgets the planes hit before it.
        if (r.fraction > 0) {
            position = r.end;
            numPlanes = 0;
        }
        if (r.fraction == 1) return;
        if (numPlanes >= MAX_CLIP_PLANES) return;
        planeList[numPlanes++] = r.normal.direction();
        // Without clipping, the velocity stays as given and is traced again from the stopping
        // point until the pass or plane limit is reached.
        if (!clip) continue;

        bool found = false;
        // Looks for a stored plane whose clipped velocity heads into none of the others; each try
        // clips the velocity already clipped by the earlier tries.
        for (int k = 0; k < numPlanes && !found; ++k) {
            map.clipVelocity(velocity, planeList[k], velocity, 1.01f);
            bool allAhead = true;
            for (int l = 0; l < numPlanes; ++l) {
                if (l != k && velocity.dot(planeList[l]) < 0) allAhead = false;
            }
            found = allAhead;
        }
        if (found) {
            map.clipVelocity(velocity, planeList[0], velocity, 1.01f);
        } else if (numPlanes == 2) {
            const Vector3 crease = planeList[0].cross(planeList[1]);
            velocity = crease * crease.dot(velocity);
        } else {
            velocity = Vector3::zero();
            return;
        }
        // A velocity turned against the original direction ends the slide with no motion.
        if (velocity.dot(original) <= 0) {
            velocity = Vector3::zero();
            return;
        }
    }
}

}  // namespace

void Map::slideMove(Vector3& position, Vector3& velocity, const Vector3& extents) const {
    slide(*this, position, velocity, extents, false);
}

void Map::slideMoveClip(Vector3& position, Vector3& velocity, const Vector3& extents) const {
    slide(*this, position, velocity, extents, true);
}

// Compares a plain clipped slide with a stepped one: raised by STEP_HEIGHT, slid, then dropped
// back. The one that goes further on x and z wins. After a step the velocity is left as given.
void Map::stepSlideMove(Vector3& position, Vector3& velocity, const Vector3& extents) const {
    if (velocity.length() == 0) return;
    const Vector3 p0 = position, v0 = velocity;

    Vector3 plainPosition = p0, plainVelocity = v0;
    slideMoveClip(plainPosition, plainVelocity, extents);

    const Vector3 up = p0 + Vector3(0, STEP_HEIGHT, 0);
    // A zero-length trace tests whether the raised box sits inside a brush.
    if (trace(up, up, extents).startSolid) {
        position = plainPosition;
        return;
    }
    Vector3 stepped = up, steppedVelocity = v0;
    slideMove(stepped, steppedVelocity, extents);
    const TraceResult down = trace(stepped, stepped - Vector3(0, STEP_HEIGHT, 0), extents);
    // If the drop starts in solid, the box stays at the raised height.
    if (!down.startSolid) stepped = down.end;

    const float dn = (plainPosition.x - p0.x) * (plainPosition.x - p0.x) +
                     (plainPosition.z - p0.z) * (plainPosition.z - p0.z);
    const float ds = (stepped.x - p0.x) * (stepped.x - p0.x) + (stepped.z - p0.z) * (stepped.z - p0.z);
    // A drop that hits nothing leaves a zero normal, so y is 0 and the plain slide is chosen as
    // well.
    if (ds < dn || down.normal.y < MIN_WALK_NORMAL_Y) {
        position = plainPosition;
        velocity = plainVelocity;
    } else {
        position = stepped;
    }
}

}  // namespace BSPMAP
