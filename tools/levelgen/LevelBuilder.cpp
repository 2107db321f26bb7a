/*
 * Turns a LevelDescription of convex solids, each the region behind all of its planes, into a
 * BspFile. buildLevel orders the solids by model and cuts each solid's planes into face polygons.
 * It writes brushes, face records with triangle fans and light-map placements, then bakes ambient
 * and sun light into the pages. Next come an axis-split tree over the world model, optional
 * all-visible visibility and one model record per model number. Geometry is kept in world
 * coordinates (y up) and is converted to the file frame (z up, divided by WORLD_PER_FILE_UNIT)
 * only when stored. addBox, addRampX and addStairsX only append solids to the description.
 */
#include "LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace levelgen {

double Vec3::length() const { return std::sqrt(dot(*this)); }

// A zero vector gives a zero vector back instead of dividing by zero.
Vec3 Vec3::direction() const {
    const double l = length();
    return l > 0 ? *this * (1.0 / l) : Vec3();
}

namespace {

// Tolerance used by clip to treat points near a plane as lying on it.
const double EPSILON = 1e-6;
// Half the side of the square each face polygon is cut from.
const double HUGE_EXTENT = 1e5;

// Starts inverted (lo at the largest double, hi at the lowest), so the first add sets both corners
// to that point, and an empty Bounds overlaps no finite box.
struct Bounds {
    Vec3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max()};
    Vec3 hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max()};
    void add(const Vec3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // slack widens the test, so boxes that touch or are up to slack apart still count as
    // overlapping.
    bool overlaps(const Bounds& o, double slack) const {
        return lo.x <= o.hi.x + slack && o.lo.x <= hi.x + slack && lo.y <= o.hi.y + slack &&
               o.lo.y <= hi.y + slack && lo.z <= o.hi.z + slack && o.lo.z <= hi.z + slack;
    }
};

// A face polygon cut from a solid, counter-clockwise around its normal.
struct Polygon {
    // Index into LevelDescription::solids of the solid this face was cut from.
    int solid = 0;
    Vec3 normal;
    std::vector<Vec3> points;
    Bounds bounds;
};

// World (x, y, z) becomes file (x, -z, y): world up turns into file z, and the mapping is a
// rotation, so handedness is kept. Before scaling, (3, 2, 1) becomes (3, -1, 2).
Vec3 toFilePosition(const Vec3& p) {
    return Vec3(p.x, -p.z, p.y) * (1.0 / WORLD_PER_FILE_UNIT);
}
// The same axis swap without scaling, for normals and other directions.
Vec3 toFileDirection(const Vec3& d) { return Vec3(d.x, -d.z, d.y); }

void store(float out[3], const Vec3& v) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// Keeps the part of the polygon with normal . p <= distance.
std::vector<Vec3> clip(const std::vector<Vec3>& in, const SolidPlane& plane) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Vec3& a = in[i];
        const Vec3& b = in[(i + 1) % in.size()];
        const double da = plane.normal.dot(a) - plane.distance;
        const double db = plane.normal.dot(b) - plane.distance;
        if (da <= EPSILON) out.push_back(a);
        // A crossing point is added only when the ends lie on opposite sides by more than EPSILON,
        // so vertices on the plane are not doubled. It sits at fraction da / (da - db) along the
        // edge: da = 2 and db = -2 give the midpoint.
        if ((da < -EPSILON && db > EPSILON) || (da > EPSILON && db < -EPSILON)) {
            out.push_back(a + (b - a) * (da / (da - db)));
        }
    }
    return out;
}

// For each plane, a square 2 * HUGE_EXTENT wide is laid in that plane around its point nearest the
// origin, then clipped by every other plane. A plane that ends with under 3 points, such as a
// redundant one, gives no face. Normals are normalised first, so planes may come with normals of
// any length.
std::vector<Polygon> cutFaces(const LevelDescription& d, int solidIndex) {
    const Solid& solid = d.solids[solidIndex];
    std::vector<Polygon> faces;
    for (size_t i = 0; i < solid.planes.size(); ++i) {
        const Vec3 n = solid.planes[i].normal.direction();
        const double dist = solid.planes[i].distance / solid.planes[i].normal.length();
        // Faces that look down from the ground or below it are never seen.
        if (n.y < -0.99 && -dist <= 1e-6) continue;
        // The helper axis is kept away from n so the cross product does not vanish; u x v equals
        // n, so the square runs counter-clockwise around n.
        const Vec3 helper = std::fabs(n.y) < 0.9 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        const Vec3 u = helper.cross(n).direction();
        const Vec3 v = n.cross(u);
        const Vec3 c = n * dist;
        std::vector<Vec3> poly = {c + (u * -1 - v) * HUGE_EXTENT, c + (u - v) * HUGE_EXTENT,
                                  c + (u + v) * HUGE_EXTENT, c + (v - u) * HUGE_EXTENT};
        // Clipping stops as soon as fewer than 3 points remain.
        for (size_t j = 0; j < solid.planes.size() && poly.size() >= 3; ++j) {
            if (j == i) continue;
            SolidPlane p = solid.planes[j];
            const double l = p.normal.length();
            p.normal = p.normal * (1.0 / l);
            p.distance /= l;
            poly = clip(poly, p);
        }
        if (poly.size() < 3) continue;
        Polygon f;
        f.solid = solidIndex;
        f.normal = n;
        f.points = poly;
        for (const Vec3& p : poly) f.bounds.add(p);
        faces.push_back(f);
    }
    return faces;
}

// Planar projection along the normal's largest axis: (s, t) in world units.
void projectAxes(const Vec3& n, Vec3& s, Vec3& t) {
    // Picks the normal's dominant axis, preferring y, then x, on ties: floors and ceilings map
    // world x and z; walls facing x or z map the other horizontal axis and -y.
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay >= ax && ay >= az) {
        s = Vec3(1, 0, 0);
        t = Vec3(0, 0, 1);
    } else if (ax >= az) {
        s = Vec3(0, 0, 1);
        t = Vec3(0, -1, 0);
    } else {
        s = Vec3(1, 0, 0);
        t = Vec3(0, -1, 0);
    }
}

// The point counts as inside when it is on or behind every plane, so boundary points are inside;
// normals need not be unit length.
bool insideSolid(const Solid& solid, const Vec3& p) {
    for (const SolidPlane& pl : solid.planes) {
        if (pl.normal.dot(p) - pl.distance > 0) return false;
    }
    return true;
}

// True when the ray from p along dir (t > 0) passes through the solid.
bool rayHitsSolid(const Solid& solid, const Vec3& p, const Vec3& dir) {
    // Slab test: planes the ray heads into raise enter, planes it heads out of lower leave. enter
    // starts at 0, so only the part with t > 0 counts, and a plane parallel to the ray with p in
    // front of it rules out any hit.
    double enter = 0, leave = std::numeric_limits<double>::max();
    for (const SolidPlane& pl : solid.planes) {
        const double denom = pl.normal.dot(dir);
        const double dist = pl.normal.dot(p) - pl.distance;
        if (std::fabs(denom) < 1e-12) {
            if (dist > 0) return false;
            continue;
        }
        const double t = -dist / denom;
        if (denom < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
        if (enter >= leave) return false;
    }
    return leave > 1e-4;
}

// Shelf packing of light-map rectangles into 128 x 128 pages.
class LightMapPacker {
public:
    // Places a w x h rectangle (each at most 126), returning page and corner.
    void place(int w, int h, int& page, int& x, int& y) {
        if (pages_ == 0 || !fits(w, h)) {
            // A new shelf opens below the tallest rectangle of the current one, with a 1-pixel
            // gap; if the new shelf plus h would pass 128, a new page starts. With a shelf at y 0
            // that is 40 tall, a 30-high rectangle gets a shelf at y 41, since 0 + 40 + 30 + 1 =
            // 71 fits.
            if (pages_ == 0 || shelfY_ + shelfH_ + h + 1 > LIGHT_MAP_SIZE) {
                ++pages_;
                shelfY_ = 0;
            } else {
                shelfY_ += shelfH_ + 1;
            }
            shelfX_ = 0;
            shelfH_ = 0;
        }
        page = pages_ - 1;
        x = shelfX_;
        y = shelfY_;
        // The 1-pixel gap after each rectangle keeps neighbouring faces' luxels from bleeding into
        // each other when filtered.
        shelfX_ += w + 1;
        shelfH_ = std::max(shelfH_, h);
    }
    int pages() const { return pages_; }

private:
    // Tests only the current shelf; the shelf height grows to the tallest rectangle placed on it.
    bool fits(int w, int h) const {
        return shelfX_ + w <= LIGHT_MAP_SIZE && shelfY_ + h <= LIGHT_MAP_SIZE;
    }
    int pages_ = 0, shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

// Rounds, then clamps to 0..255: 300.4 becomes 255, -3 becomes 0, 12.5 becomes 13.
uint8_t toByte(double v) { return static_cast<uint8_t>(std::max(0.0, std::min(255.0, std::round(v)))); }

// Both corners are converted and then re-sorted, because the axis flip turns world z's low end
// into file y's high end. floor and ceil then give the smallest integer box that still encloses
// it.
void fileBox(const Bounds& b, int32_t mins[3], int32_t maxs[3]) {
    const Vec3 a = toFilePosition(b.lo), c = toFilePosition(b.hi);
    const Vec3 lo(std::min(a.x, c.x), std::min(a.y, c.y), std::min(a.z, c.z));
    const Vec3 hi(std::max(a.x, c.x), std::max(a.y, c.y), std::max(a.z, c.z));
    mins[0] = static_cast<int32_t>(std::floor(lo.x));
    mins[1] = static_cast<int32_t>(std::floor(lo.y));
    mins[2] = static_cast<int32_t>(std::floor(lo.z));
    maxs[0] = static_cast<int32_t>(std::ceil(hi.x));
    maxs[1] = static_cast<int32_t>(std::ceil(hi.y));
    maxs[2] = static_cast<int32_t>(std::ceil(hi.z));
}

// Appends a fresh plane on every call; planes are never shared. The normal must be unit length, so
// dividing the distance by WORLD_PER_FILE_UNIT matches the scaled positions.
int32_t addFilePlane(BspFile& file, const Vec3& worldNormal, double worldDistance) {
    FilePlane p;
    store(p.normal, toFileDirection(worldNormal));
    p.distance = static_cast<float>(worldDistance / WORLD_PER_FILE_UNIT);
    file.planes.push_back(p);
    return static_cast<int32_t>(file.planes.size() - 1);
}

// Holds references to buildLevel's locals and writes nodes, leaves and leaf lists straight into
// file while recursing.
struct TreeBuilder {
    BspFile& file;
    const std::vector<Polygon>& faces;
    const std::vector<int>& worldFaces;
    const std::vector<Bounds>& brushBounds;
    int worldBrushCount;

    // Writes the node or leaf for box b; returns its child code.
    int32_t build(const Bounds& b, int depth) {
        // Leaves are coded as -(index + 1): leaf 0 is -1 and leaf 4 is -5.
        if (depth == 0) return -(makeLeaf(b) + 1);
        // Even depths split on world x and odd depths on world z; the tree never splits on height.
        const bool splitX = depth % 2 == 0;
        // The node slot is reserved before recursing, so the root is node 0 and each parent
        // precedes its children. The reference is taken only after both calls, since push_back
        // during recursion may move the vector.
        const size_t nodeIndex = file.nodes.size();
        file.nodes.push_back(FileNode());
        const double mid = splitX ? 0.5 * (b.lo.x + b.hi.x) : 0.5 * (b.lo.z + b.hi.z);
        const int32_t plane = addFilePlane(file, splitX ? Vec3(1, 0, 0) : Vec3(0, 0, 1), mid);
        Bounds front = b, back = b;
        if (splitX) {
            // The front child is the half on the side the +x or +z normal points to.
            front.lo.x = mid;
            back.hi.x = mid;
        } else {
            front.lo.z = mid;
            back.hi.z = mid;
        }
        const int32_t f = build(front, depth - 1);
        const int32_t k = build(back, depth - 1);
        FileNode& node = file.nodes[nodeIndex];
        node.plane = plane;
        node.children[0] = f;
        node.children[1] = k;
        fileBox(b, node.mins, node.maxs);
        return static_cast<int32_t>(nodeIndex);
    }

    // Each leaf is its own cluster. Faces and brushes are listed by bounding-box overlap with 1e-3
    // slack, so one straddling a split is listed in both leaves. World brushes are the first
    // worldBrushCount brushes, because model 0 solids are written first.
    int makeLeaf(const Bounds& b) {
        FileLeaf leaf;
        leaf.cluster = static_cast<int32_t>(file.leaves.size());
        leaf.area = 0;
        fileBox(b, leaf.mins, leaf.maxs);
        leaf.firstLeafFace = static_cast<int32_t>(file.leafFaces.size());
        for (int f : worldFaces) {
            if (faces[f].bounds.overlaps(b, 1e-3)) file.leafFaces.push_back(f);
        }
        leaf.numLeafFaces = static_cast<int32_t>(file.leafFaces.size()) - leaf.firstLeafFace;
        leaf.firstLeafBrush = static_cast<int32_t>(file.leafBrushes.size());
        for (int i = 0; i < worldBrushCount; ++i) {
            if (brushBounds[i].overlaps(b, 1e-3)) file.leafBrushes.push_back(i);
        }
        leaf.numLeafBrushes = static_cast<int32_t>(file.leafBrushes.size()) - leaf.firstLeafBrush;
        file.leaves.push_back(leaf);
        return static_cast<int>(file.leaves.size() - 1);
    }
};

}  // namespace

// Six axis-aligned planes with outward normals. If lo is above hi on any axis, every face clips
// away and buildLevel rejects the solid.
int LevelDescription::addBox(const Vec3& lo, const Vec3& hi, int texture) {
    Solid s;
    s.texture = texture;
    s.planes = {{Vec3(1, 0, 0), hi.x},  {Vec3(-1, 0, 0), -lo.x}, {Vec3(0, 1, 0), hi.y},
                {Vec3(0, -1, 0), -lo.y}, {Vec3(0, 0, 1), hi.z},  {Vec3(0, 0, -1), -lo.z}};
    solids.push_back(s);
    return static_cast<int>(solids.size() - 1);
}

// The slope rises from baseY at x0 to baseY + height at x1. The solid is closed by an end plane at
// x1 facing away from x0, a floor at baseY and two z planes. There is no plane at x0, where the
// slope meets the floor. A negative run builds a ramp toward -x, and dir turns the end plane to
// match.
int LevelDescription::addRampX(double x0, double x1, double z0, double z1, double baseY, double height,
                               int texture) {
    Solid s;
    s.texture = texture;
    const double run = x1 - x0;
    const double dir = run > 0 ? 1 : -1;
    // The slope: y - baseY = height * (x - x0) / run, solid below it.
    const Vec3 slopeNormal = Vec3(-height / run, 1, 0).direction();
    // The plane passes through (x0, baseY); run 4 and height 2 give normal (-0.5, 1, 0) before
    // normalising, so points above the slope are outside.
    s.planes = {{slopeNormal, slopeNormal.dot(Vec3(x0, baseY, 0))},
                {Vec3(dir, 0, 0), dir * x1},
                {Vec3(0, -1, 0), -baseY},
                {Vec3(0, 0, 1), std::max(z0, z1)},
                {Vec3(0, 0, -1), -std::min(z0, z1)}};
    solids.push_back(s);
    return static_cast<int>(solids.size() - 1);
}

void LevelDescription::addStairsX(double x0, double x1, double z0, double z1, int count, double depth,
                                  double stepHeight, int texture) {
    // Step k is a box from x0 + k * depth to x1, between heights k * stepHeight and (k + 1) *
    // stepHeight, always starting at height 0. Count 3, depth 1, stepHeight 0.5 and x0 0 to x1 4
    // give x spans 0..4, 1..4 and 2..4, stacked 0.5 apart.
    for (int k = 0; k < count; ++k) {
        addBox(Vec3(x0 + k * depth, k * stepHeight, std::min(z0, z1)),
               Vec3(x1, (k + 1) * stepHeight, std::max(z0, z1)), texture);
    }
}

// Each block becomes a brace pair around one quoted key/value line per entry, in the map's
// iteration order.
std::string entityText(const std::vector<EntityBlock>& blocks) {
    std::string text;
    for (const EntityBlock& block : blocks) {
        text += "{\n";
        for (const auto& kv : block) text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
        text += "}\n";
    }
    return text;
}

BspFile buildLevel(const LevelDescription& d) {
    if (d.solids.empty()) throw std::runtime_error("levelgen: a level needs at least one solid");
    BspFile file;
    file.entities = entityText(d.entities);

    // Texture records keep the description's order, so a solid's texture index is valid in both.
    for (const LevelTextureInfo& t : d.textures) {
        FileTexture ft;
        setTextureName(ft, t.name);
        ft.flags = 0;
        ft.contents = t.contents;
        file.textures.push_back(ft);
    }

    // Solids in model order: the world first, then each brush model.
    int maxModel = 0;
    for (const Solid& s : d.solids) maxModel = std::max(maxModel, s.model);
    // Within a model, solids keep their index order. Grouping by model keeps each model's brushes
    // and faces contiguous, which the model loop at the end relies on.
    std::vector<int> order;
    for (int m = 0; m <= maxModel; ++m) {
        for (size_t i = 0; i < d.solids.size(); ++i) {
            if (d.solids[i].model == m) order.push_back(static_cast<int>(i));
        }
    }

    std::vector<Polygon> faces;
    std::vector<Bounds> brushBounds;
    std::vector<int> faceModel, brushModel;
    Bounds worldBounds;
    for (int si : order) {
        const Solid& solid = d.solids[si];
        if (solid.texture < 0 || solid.texture >= static_cast<int>(d.textures.size())) {
            throw std::runtime_error("levelgen: a solid names a texture that is not listed");
        }
        std::vector<Polygon> cut = cutFaces(d, si);
        if (cut.empty()) throw std::runtime_error("levelgen: a solid has no faces");
        Bounds b;
        for (const Polygon& p : cut) {
            for (const Vec3& v : p.points) {
                b.add(v);
                // Only world solids widen worldBounds, which sizes the tree.
                if (solid.model == 0) worldBounds.add(v);
            }
        }
        FileBrush brush;
        brush.firstSide = static_cast<int32_t>(file.brushSides.size());
        // Every plane becomes a brush side, including planes that produced no face.
        brush.numSides = static_cast<int32_t>(solid.planes.size());
        brush.texture = solid.texture;
        for (const SolidPlane& p : solid.planes) {
            const double l = p.normal.length();
            FileBrushSide side;
            side.plane = addFilePlane(file, p.normal * (1.0 / l), p.distance / l);
            side.texture = solid.texture;
            file.brushSides.push_back(side);
        }
        file.brushes.push_back(brush);
        brushBounds.push_back(b);
        brushModel.push_back(solid.model);
        for (const Polygon& p : cut) {
            faces.push_back(p);
            faceModel.push_back(solid.model);
        }
    }

    // Face records, vertices, mesh vertices and light maps.
    LightMapPacker packer;
    // Per face: light-map page and corner, size in luxels, luxel length in world units, and the
    // lowest projected s and t with their axes.
    struct Placement {
        int page, x, y, w, h;
        double luxel, s0, t0;
        Vec3 sAxis, tAxis;
    };
    std::vector<Placement> placements(faces.size());
    for (size_t fi = 0; fi < faces.size(); ++fi) {
        const Polygon& poly = faces[fi];
        const Solid& solid = d.solids[poly.solid];
        const LevelTextureInfo& tex = d.textures[solid.texture];
        Placement& pl = placements[fi];
        projectAxes(poly.normal, pl.sAxis, pl.tAxis);
        double s0 = 1e30, s1 = -1e30, t0 = 1e30, t1 = -1e30;
        for (const Vec3& p : poly.points) {
            s0 = std::min(s0, p.dot(pl.sAxis));
            s1 = std::max(s1, p.dot(pl.sAxis));
            t0 = std::min(t0, p.dot(pl.tAxis));
            t1 = std::max(t1, p.dot(pl.tAxis));
        }
        pl.s0 = s0;
        pl.t0 = t0;
        // The luxel grows for large faces so no side exceeds 126 luxels, the packer's limit. A
        // face 250 wide with luxelSize 1 gets luxel 2 and w = 125 + 1 = 126. The -1e-9 stops an
        // exact multiple from gaining an extra luxel.
        pl.luxel = std::max({d.luxelSize, (s1 - s0) / 125.0, (t1 - t0) / 125.0});
        pl.w = static_cast<int>(std::ceil((s1 - s0) / pl.luxel - 1e-9)) + 1;
        pl.h = static_cast<int>(std::ceil((t1 - t0) / pl.luxel - 1e-9)) + 1;
        pl.page = -1;
        // Faces of solids that are not light mapped keep page -1, which is written as no light map
        // and skipped by the bake.
        if (solid.lightMapped) packer.place(pl.w, pl.h, pl.page, pl.x, pl.y);

        FileFace face = FileFace();
        face.texture = solid.texture;
        face.effect = -1;
        face.type = 1;
        face.firstVertex = static_cast<int32_t>(file.vertices.size());
        face.numVertices = static_cast<int32_t>(poly.points.size());
        face.firstMeshVertex = static_cast<int32_t>(file.meshVertices.size());
        face.lightmap = pl.page;
        face.lightmapStart[0] = pl.page >= 0 ? pl.x : 0;
        face.lightmapStart[1] = pl.page >= 0 ? pl.y : 0;
        face.lightmapSize[0] = pl.w;
        face.lightmapSize[1] = pl.h;
        store(face.normal, toFileDirection(poly.normal));
        // The file winds faces clockwise seen from the front.
        for (size_t k = poly.points.size(); k-- > 0;) {
            const Vec3& p = poly.points[k];
            FileVertex v = FileVertex();
            store(v.position, toFilePosition(p));
            store(v.normal, toFileDirection(poly.normal));
            Vec3 ts, tt;
            projectAxes(poly.normal, ts, tt);
            // Planar mapping in world units, so faces sharing a projection axis have continuous
            // texture coordinates.
            v.texCoord[0] = static_cast<float>(p.dot(ts) / tex.worldUnitsPerRepeat);
            v.texCoord[1] = static_cast<float>(p.dot(tt) / tex.worldUnitsPerRepeat);
            if (pl.page >= 0) {
                // Luxel i is sampled at s0 + i * luxel and stored at texel x + i; adding 0.5
                // points at the texel centre, and dividing by 128 gives 0..1.
                v.lightmapCoord[0] = static_cast<float>((pl.x + 0.5 + (p.dot(pl.sAxis) - pl.s0) / pl.luxel) / LIGHT_MAP_SIZE);
                v.lightmapCoord[1] = static_cast<float>((pl.y + 0.5 + (p.dot(pl.tAxis) - pl.t0) / pl.luxel) / LIGHT_MAP_SIZE);
            }
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
            file.vertices.push_back(v);
        }
        // A fan over the face's vertices, with indices relative to firstVertex: a pentagon gives
        // (0,1,2), (0,2,3) and (0,3,4).
        for (size_t k = 1; k + 1 < poly.points.size(); ++k) {
            file.meshVertices.push_back(0);
            file.meshVertices.push_back(static_cast<int32_t>(k));
            file.meshVertices.push_back(static_cast<int32_t>(k + 1));
        }
        face.numMeshVertices = static_cast<int32_t>(file.meshVertices.size()) - face.firstMeshVertex;
        file.faces.push_back(face);
    }

    // Bake: ambient everywhere, the sun where the face looks at it and no
    // solid stands in between.
    file.lightMaps.assign(static_cast<size_t>(packer.pages()) * LIGHT_MAP_BYTES, 0);
    // The sun direction points toward the sun: lambert is n . sun, and shadow rays are cast along
    // it.
    const Vec3 sun = d.sunDirection.direction();
    for (size_t fi = 0; fi < faces.size(); ++fi) {
        const Placement& pl = placements[fi];
        if (pl.page < 0) continue;
        const Polygon& poly = faces[fi];
        const Vec3 n = poly.normal;
        const double planeDist = n.dot(poly.points[0]);
        // s x t is perpendicular to the projection plane. Its sign does not matter, because along
        // divides by n . axisN, and that is never zero since axisN is n's dominant axis.
        const Vec3 axisN = pl.sAxis.cross(pl.tAxis);
        const double nDotAxis = n.dot(axisN);
        const double lambert = std::max(0.0, n.dot(sun));
        for (int j = 0; j < pl.h; ++j) {
            for (int i = 0; i < pl.w; ++i) {
                const double s = pl.s0 + i * pl.luxel, t = pl.t0 + j * pl.luxel;
                // Point of the plane that projects onto (s, t).
                const Vec3 inPlane = pl.sAxis * s + pl.tAxis * t;
                const double along = (planeDist - n.dot(inPlane)) / nDotAxis;
                // Lifting the sample 0.02 world units off the face keeps it outside its own solid,
                // so the shadow ray does not start inside it.
                const Vec3 p = inPlane + axisN * along + n * 0.02;
                // A face turned away from the sun counts as shadowed without casting any ray.
                bool buried = false, shadowed = lambert <= 0;
                // A sample inside another solid, such as one on a face pressed against a
                // neighbour, is buried and gets only half the ambient light.
                for (size_t si = 0; si < d.solids.size() && !buried; ++si) {
                    if (static_cast<int>(si) != poly.solid && insideSolid(d.solids[si], p)) buried = true;
                }
                for (size_t si = 0; si < d.solids.size() && !shadowed && !buried; ++si) {
                    if (rayHitsSolid(d.solids[si], p, sun)) shadowed = true;
                }
                Vec3 light = d.ambientLight * (buried ? 0.5 : 1.0);
                if (!shadowed && !buried) light = light + d.sunLight * lambert;
                // Page offset, then row (y + j) and column (x + i) of the 128-wide page, with 3
                // bytes per texel (RGB).
                uint8_t* texel = &file.lightMaps[static_cast<size_t>(pl.page) * LIGHT_MAP_BYTES +
                                                 (static_cast<size_t>(pl.y + j) * LIGHT_MAP_SIZE + pl.x + i) * 3];
                texel[0] = toByte(light.x);
                texel[1] = toByte(light.y);
                texel[2] = toByte(light.z);
            }
        }
    }

    // The tree over the world's bounds (with head room above the solids).
    std::vector<int> worldFaces;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faceModel[i] == 0) worldFaces.push_back(static_cast<int>(i));
    }
    int worldBrushCount = 0;
    // World brushes come first in brushModel, so this count is also the index range 0..count-1
    // that makeLeaf scans.
    for (int m : brushModel) worldBrushCount += m == 0 ? 1 : 0;
    Bounds treeBounds = worldBounds;
    // One world unit of margin on every side and 10 above the tallest solid.
    treeBounds.lo = treeBounds.lo - Vec3(1, 1, 1);
    treeBounds.hi = treeBounds.hi + Vec3(1, 10, 1);
    TreeBuilder tree{file, faces, worldFaces, brushBounds, worldBrushCount};
    // With no splits, one node holds the whole bounds; both children are the same leaf, on a plane
    // at the top of the bounds.
    if (d.treeDepth <= 0) {
        // A single leaf still needs one node to hang from.
        file.nodes.push_back(FileNode());
        file.nodes[0].plane = addFilePlane(file, Vec3(0, 1, 0), treeBounds.hi.y);
        file.nodes[0].children[0] = -(tree.makeLeaf(treeBounds) + 1);
        file.nodes[0].children[1] = file.nodes[0].children[0];
        fileBox(treeBounds, file.nodes[0].mins, file.nodes[0].maxs);
    } else {
        // Depth d gives 2^d leaves and 2^d - 1 nodes.
        tree.build(treeBounds, d.treeDepth);
    }

    if (d.writeVisibility) {
        // One cluster per leaf, with every bit set so every cluster sees every other: 8 leaves
        // give 1 byte per row and 8 bytes in all.
        file.visClusters = static_cast<int32_t>(file.leaves.size());
        file.visBytesPerRow = (file.visClusters + 7) / 8;
        file.visRows.assign(static_cast<size_t>(file.visClusters) * file.visBytesPerRow, 0xFF);
    }

    // Models: the world, then each brush model with its own faces and brushes.
    int faceCursor = 0, brushCursor = 0;
    // The cursors walk faces and brushes in model order, which the earlier ordering keeps
    // contiguous per model.
    for (int m = 0; m <= maxModel; ++m) {
        FileModel model = FileModel();
        Bounds b;
        model.firstFace = faceCursor;
        while (faceCursor < static_cast<int>(faces.size()) && faceModel[faceCursor] == m) {
            for (const Vec3& p : faces[faceCursor].points) b.add(p);
            ++faceCursor;
        }
        model.numFaces = faceCursor - model.firstFace;
        model.firstBrush = brushCursor;
        while (brushCursor < static_cast<int>(brushModel.size()) && brushModel[brushCursor] == m) ++brushCursor;
        model.numBrushes = brushCursor - model.firstBrush;
        // A model with no faces gets a box from the origin to (1, 1, 1) instead of the inverted
        // empty Bounds.
        if (model.numFaces == 0) b.add(Vec3()), b.add(Vec3(1, 1, 1));
        // Re-sorted after conversion, because the axis flip swaps which corner is lower on file y.
        const Vec3 a = toFilePosition(b.lo), c = toFilePosition(b.hi);
        store(model.mins, Vec3(std::min(a.x, c.x), std::min(a.y, c.y), std::min(a.z, c.z)));
        store(model.maxs, Vec3(std::max(a.x, c.x), std::max(a.y, c.y), std::max(a.z, c.z)));
        file.models.push_back(model);
    }
    return file;
}

}  // namespace levelgen
