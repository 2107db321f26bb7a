/*
 * Builds ArticulatedModel objects for samples: a textured ground plane divided into a grid,
 * cylinders and capsules added to an existing part, loaded sample models whose materials are
 * overwritten, a stick figure put together from a table of limb files, and a sample material. The
 * geometry builders append vertices, texture coordinates and triangle lists after whatever the
 * part already holds, so earlier contents keep their indices, and each triangle list gets its own
 * copy of the material. A loader that meets a thrown exception or too few triangle lists logs the
 * problem and returns an empty model rather than a partial one. Each model a builder completes
 * gets updateAll before it is returned.
 */
#include "vosk/articulatedmodel/modelbuilders.h"

#include <cmath>
#include <exception>

#include "G3D/Log.h"
#include "G3D/Matrix3.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"

using namespace G3D;

namespace {

// Ring steps of the cylinder; step CYLINDER_SIDES closes the ring.
const int CYLINDER_SIDES = 16;
// Latitude steps of a capsule's half sphere, from its rim to its pole.
const int HALF_SPHERE_STEPS = 4;
// Above this |axis . x| the cylinder's auxiliary direction is -y instead of x.
const float AUXILIARY_AXIS_LIMIT = 0.95f;
// Anisotropic filtering of the ground texture.
const double GROUND_MAX_ANISOTROPY = 8.0;

// The turn that carries local z onto axis (non-zero).
Matrix3 turnOntoAxis(const Vector3& axis) {
    // The axis becomes the third column. An auxiliary direction, with its component along the axis
    // removed, becomes the first column, and Z x X completes a right-handed basis. The result
    // therefore maps local z onto the axis direction. Example: axis (0,0,5) gives Z=(0,0,1),
    // X=(1,0,0), Y=(0,1,0), which is the identity.
    const Vector3 Z = axis.direction();
    // The auxiliary direction switches when the axis lies within about 18 degrees of x (acos
    // 0.95), because removing a nearly parallel axis from x would leave only a tiny remainder to
    // normalise.
    const Vector3 X0 = std::fabs(Z.dot(Vector3::unitX())) > AUXILIARY_AXIS_LIMIT ? Vector3(0, -1, 0)
                                                                               : Vector3::unitX();
    const Vector3 X = (X0 - Z * X0.dot(Z)).direction();
    const Vector3 Y = Z.cross(X);
    return Matrix3::fromColumns(X, Y, Z);
}

// Zero, infinite and NaN lengths are rejected, and the negated comparison makes NaN fail as well.
// Debug builds assert; otherwise the caller simply skips its work and the part stays unchanged.
bool usableAxis(const Vector3& axis, const char* builder) {
    const float axisLength = axis.length();
    if (!(axisLength > 0) || !std::isfinite(axisLength)) {
        debugAssertM(false, std::string(builder) + " needs a non-zero, finite axis.");
        return false;
    }
    return true;
}

// Appends one triangle list to part with a copy of material and its bounds.
void appendTriList(const Array<int>& indices, const SuperShader::Material& material, ArticulatedModel::Part& part) {
    // next() appends a default triangle list and returns it. The indices are stored before
    // computeBounds is called, so the bounds are computed from a filled list. The same indices are
    // also appended to the part's combined index array.
    ArticulatedModel::Part::TriList& triList = part.triListArray.next();
    triList.indexArray = indices;
    triList.twoSided = false;
    triList.material = material;
    triList.computeBounds(part);
    part.indexArray.append(indices);
}

// Appends the half sphere of radius r over center that bulges towards
// outward (unit), as one triangle list facing outwards.
void appendHalfSphere(const Vector3& center, float r, const Vector3& outward, const SuperShader::Material& material,
                      ArticulatedModel::Part& part) {
    // The half sphere is a grid of HALF_SPHERE_STEPS+1 latitude rings with CYLINDER_SIDES+1 points
    // each, 5 x 17 = 85 vertices. Ring 0 is the rim and ring 4 collapses onto the pole. Column 16
    // repeats column 0 so that the texture's u can reach 1 at the seam.
    Array<Vector3>& vertex = part.geometry.vertexArray;
    Array<Vector2>& texCoord = part.texCoordArray;
    // u is perpendicular to outward and is built from y instead of x when outward is close to x. v
    // = outward x u then completes a frame in which u x v = outward.
    const Vector3 u = (std::fabs(outward.x) > AUXILIARY_AXIS_LIMIT ? Vector3::unitY() : Vector3::unitX())
                          .cross(outward)
                          .direction();
    const Vector3 v = outward.cross(u);
    // base is the index of the first new vertex; vertex (k, i) sits at base + k*ring + i.
    const int base = vertex.size();
    const int ring = CYLINDER_SIDES + 1;
    for (int k = 0; k <= HALF_SPHERE_STEPS; ++k) {
        const double lat = halfPi() * k / HALF_SPHERE_STEPS;
        for (int i = 0; i <= CYLINDER_SIDES; ++i) {
            const double lon = 2 * pi() * i / CYLINDER_SIDES;
            // This is a point on the unit sphere: cos(lat) scales the rim circle in the u,v plane
            // and sin(lat) lifts it towards outward, so k = 4 gives d = outward.
            const Vector3 d = float(std::cos(lat)) * (float(std::cos(lon)) * u + float(std::sin(lon)) * v) +
                              float(std::sin(lat)) * outward;
            vertex.append(center + r * d);
            texCoord.append(Vector2(float(i) / CYLINDER_SIDES, float(k) / HALF_SPHERE_STEPS));
        }
    }
    // u x v = outward, so (rim i, rim i + 1, next ring) turns counter-clockwise seen from outside.
    Array<int> indices;
    // Each cell between ring k and ring k+1 becomes two triangles, 4 x 16 x 2 = 128 in all. In the
    // top band one triangle of each pair has zero area, because the pole ring is a single point.
    for (int k = 0; k < HALF_SPHERE_STEPS; ++k) {
        for (int i = 0; i < CYLINDER_SIDES; ++i) {
            const int a = base + k * ring + i;
            const int b = a + ring;
            indices.append(a, a + 1, b + 1);
            indices.append(a, b + 1, b);
        }
    }
    appendTriList(indices, material, part);
}

ArticulatedModelRef emptyModel(const std::string& name) {
    ArticulatedModelRef model = ArticulatedModel::createEmpty();
    model->name = name;
    return model;
}

}  // namespace

// Builds a square of side size in the y = 0 plane, centred on the origin. It is split into n x n
// cells with n = ceil(size), so each cell is at most one unit wide. The numbered progress lines go
// to the common log.
ArticulatedModelRef createGroundPlane(const std::string& textureFile, float size, float textureScale) {
    Log* log = Log::common();
    log->printf("Creating plane...");
    ArticulatedModelRef model = emptyModel("Ground Plane");
    ArticulatedModel::Part& part = model->partArray.next();
    part.cframe = CoordinateFrame();
    part.name = "root";

    log->printf("1,\n");
    const float s = size;
    // A zero scale would divide the texture coordinates by zero, so it is treated as 1.
    const float k = textureScale == 0 ? 1.0f : textureScale;
    // A size that is zero, negative or NaN gives n = 0: no vertices and an empty triangle list,
    // but a model is still returned. Example: size 2.5 gives n = 3, cells of about 0.833, and a 4
    // x 4 vertex grid running from -1.25 to 1.25.
    const int n = s > 0 ? int(std::ceil(s)) : 0;
    const float half = s / 2;

    if (n > 0) {
        const float cell = s / n;
        const int w = n + 1;
        part.geometry.vertexArray.resize(w * w);
        part.texCoordArray.resize(w * w);
        for (int t = 0; t <= n; ++t) {
            for (int u = 0; u <= n; ++u) {
                // Vertex (t, u) is row t along z and column u along x, stored at t*w + u.
                part.geometry.vertexArray[t * w + u] = Vector3(u * cell - half, 0, t * cell - half);
                // Texture coordinates are centred on the middle of the grid and advance 1/k per
                // cell, so with the TILE wrap the image repeats every k cells. For n = 3 and k = 2
                // the first corner gets (-0.75, -0.75).
                part.texCoordArray[t * w + u] =
                    Vector2(float((u - n / 2.0) / k), float((t - n / 2.0) / k));
            }
        }
    }

    log->printf("2,\n");
    ArticulatedModel::Part::TriList& triList = part.triListArray.next();
    // w is recomputed here because the earlier w exists only inside the n > 0 block; with n = 0
    // both loops below are skipped.
    const int w = n + 1;
    triList.indexArray.reserve(6 * n * n);
    for (int t = 0; t < n; ++t) {
        for (int u = 0; u < n; ++u) {
            // Each cell (t, u) becomes two triangles that share the diagonal from (t,u) to
            // (t+1,u+1), giving 6n² indices, the amount reserved above.
            triList.indexArray.append(t * w + u, (t + 1) * w + u, (t + 1) * w + u + 1);
            triList.indexArray.append((t + 1) * w + u + 1, t * w + u + 1, t * w + u);
        }
    }
    // Two-sided, so the plane is visible from below as well as from above.
    triList.twoSided = true;
    SuperShader::Material& material = triList.material;
    material.diffuse.constant = Color3(1, 1, 1);
    material.diffuse.map = Texture::fromFile(textureFile, TextureFormat::AUTO, Texture::TILE,
                                             Texture::TRILINEAR_MIPMAP, Texture::DIM_2D, 1.0,
                                             GROUND_MAX_ANISOTROPY);
    material.emit.constant = Color3::black();
    material.specular.constant = Color3::black();
    material.reflect.constant = Color3::black();
    material.specularExponent.constant = Color3(60, 60, 60);
    // The bounds are computed only after the index list is complete.
    triList.computeBounds(part);
    log->printf("3,\n");

    model->updateAll();
    log->printf("done\n");
    return model;
}

// Appends a tube with end caps, whose ends may be ellipses of different sizes. radii give the x
// and y semi-axes of each end's ellipse in the local xy plane. The centres are in the same local
// frame, because they are turned together with the rings by the rotation onto axis. Adds 68
// vertices and three triangle lists.
void addCylinder(const Vector3& center1, const Vector2& radii1, const Vector3& center2,
                 const Vector2& radii2, const Vector3& axis, const SuperShader::Material& material,
                 ArticulatedModel::Part& part) {
    if (!usableAxis(axis, "addCylinder")) {
        return;
    }

    Array<Vector3>& vertex = part.geometry.vertexArray;
    Array<Vector2>& texCoord = part.texCoordArray;
    // The new vertices are laid out as 34 side vertices alternating end 1 and end 2 at each ring
    // step, then 17 for cap 1 starting at cap1, then 17 for cap 2 starting at cap2. The caps
    // repeat the side's positions so they can carry their own texture coordinates.
    const int base = vertex.size();
    const int cap1 = base + 2 * (CYLINDER_SIDES + 1);
    const int cap2 = cap1 + CYLINDER_SIDES + 1;

    Array<Vector2> ring;
    for (int i = 0; i <= CYLINDER_SIDES; ++i) {
        // The angles run from -pi to pi in 16 steps. Step 16 lands on the same point as step 0,
        // which gives the side a seam where u goes from 0 to 1.
        const double angle = double(i) / CYLINDER_SIDES * 2 * pi() - pi();
        ring.append(Vector2(float(std::cos(angle)), float(std::sin(angle))));
    }

    // Side, then cap 1, then cap 2.
    for (int i = 0; i <= CYLINDER_SIDES; ++i) {
        const Vector2& q = ring[i];
        vertex.append(Vector3(q.x * radii1.x, q.y * radii1.y, 0) + center1);
        vertex.append(Vector3(q.x * radii2.x, q.y * radii2.y, 0) + center2);
        // The side uses the upper half of the texture, with v going from 0.5 at end 1 to 1 at end
        // 2.
        texCoord.append(Vector2(float(i) / CYLINDER_SIDES, 0.5f));
        texCoord.append(Vector2(float(i) / CYLINDER_SIDES, 1.0f));
    }
    for (int i = 0; i <= CYLINDER_SIDES; ++i) {
        const Vector2& q = ring[i];
        vertex.append(Vector3(q.x * radii1.x, q.y * radii1.y, 0) + center1);
        // Cap 1 maps to a disc of radius 0.25 centred at (0.75, 0.25), mirrored in x.
        texCoord.append(Vector2(0.75f - q.x / 4, 0.25f + q.y / 4));
    }
    for (int i = 0; i <= CYLINDER_SIDES; ++i) {
        const Vector2& q = ring[i];
        vertex.append(Vector3(q.x * radii2.x, q.y * radii2.y, 0) + center2);
        // Cap 2 maps to a disc of radius 0.25 centred at (0.25, 0.25).
        texCoord.append(Vector2(0.25f + q.x / 4, 0.25f + q.y / 4));
    }

    // Turn the new vertices so that local z lies along the axis.
    const Matrix3 turn = turnOntoAxis(axis);
    // Only vertices from base onwards are turned, so geometry already in the part is left as it
    // was.
    for (int v = base; v < vertex.size(); ++v) {
        vertex[v] = turn * vertex[v];
    }

    Array<int> side, capList1, capList2;
    for (int l = 0; l < CYLINDER_SIDES; ++l) {
        // c and c+1 are end 1 and end 2 at step l, and c+2 and c+3 are the same ends at step l+1.
        // Each quad is split along the diagonal from c to c+3.
        const int c = base + 2 * l;
        side.append(c, c + 1, c + 3);
        side.append(c, c + 3, c + 2);
    }
    // Each cap is a triangle fan from its vertex 0 over its ring. Cap 2 lists each triangle in the
    // reverse order, so it faces the opposite way from cap 1.
    for (int m = 1; m < CYLINDER_SIDES; ++m) {
        capList1.append(cap1, cap1 + m, cap1 + 1 + m);
        capList2.append(cap2, cap2 + 1 + m, cap2 + m);
    }

    // The lists are appended in a fixed order (side, cap 1, cap 2), each with its own copy of the
    // material.
    const Array<int>* lists[3] = {&side, &capList1, &capList2};
    for (const Array<int>* indices : lists) {
        appendTriList(*indices, material, part);
    }
}

// Builds a cylinder with circular ends plus a half sphere on each end: five triangle lists and 68
// + 2*85 = 238 vertices in all. The axis is checked here too, so nothing is added when it is
// unusable.
void addCapsule(const Vector3& center1, float radius1, const Vector3& center2, float radius2, const Vector3& axis,
                const SuperShader::Material& material, ArticulatedModel::Part& part) {
    if (!usableAxis(axis, "addCapsule")) {
        return;
    }
    addCylinder(center1, Vector2(radius1, radius1), center2, Vector2(radius2, radius2), axis, material, part);
    // The half spheres are built directly in turned coordinates, so the same turn that addCylinder
    // used is rebuilt and applied to the centres.
    const Matrix3 turn = turnOntoAxis(axis);
    const Vector3 span = center1 - center2;
    // out1 points from end 2 towards end 1 after the turn, so each half sphere bulges away from
    // the other. Centres that coincide fall back to the axis direction.
    const Vector3 out1 = span.length() > 0 ? turn * span.direction() : turn * Vector3::unitZ();
    appendHalfSphere(turn * center1, radius1, out1, material, part);
    appendHalfSphere(turn * center2, radius2, -out1, material, part);
}

ArticulatedModelRef createSpaceFighter(const std::string& folder) {
    // folder is joined directly to the file name, so it must end with its separator.
    const std::string modelFile = folder + "SpaceFighter01.3ds";
    // The file is loaded scaled uniformly by 0.008, turned half a turn about y, and shifted by (0,
    // 0.1, -0.2).
    const CoordinateFrame frame(Matrix3::fromDiagonal(Vector3(0.008f, 0.008f, 0.008f)) *
                                    Matrix3::fromAxisAngle(Vector3::unitY(), float(pi())),
                                Vector3(0, 0.1f, -0.2f));
    ArticulatedModelRef model = ArticulatedModel::fromFile(modelFile, frame);
    // Two triangle lists are required because both materials below are overwritten by index.
    if (model->partArray.size() < 1 || model->partArray[0].triListArray.size() < 2) {
        Log::common()->printf("Sample model '%s' is missing or lacks its two material lists\n",
                              modelFile.c_str());
        return emptyModel("");
    }

    TextureRef diffuseMap, emitMap, specularMap;
    // If any of the three textures fails to load, the whole model is discarded.
    try {
        diffuseMap = Texture::fromFile(folder + "diffuse.jpg");
        emitMap = Texture::fromFile(folder + "emit.jpg");
        specularMap = Texture::fromFile(folder + "specular.jpg");
    } catch (const std::exception& e) {
        Log::common()->printf("Sample model '%s' has no usable textures: %s\n", modelFile.c_str(),
                              e.what());
        return emptyModel("");
    }

    SuperShader::Material& first = model->partArray[0].triListArray[0].material;
    first.emit = emitMap;
    // Diffuse keeps both a 0.8 grey constant and the shared map; the map is set after the whole
    // Component has been assigned.
    first.diffuse = SuperShader::Material::Component(Color3(0.8f, 0.8f, 0.8f));
    first.diffuse.map = diffuseMap;
    first.transmit = Color3::black();
    first.specular = specularMap;
    first.reflect = Color3::black();
    first.specularExponent = Color3(40, 40, 40);

    SuperShader::Material& second = model->partArray[0].triListArray[1].material;
    // The second list shares the diffuse map but has no emission, a green-only specular and a 0.4
    // grey reflection.
    second.emit = Color3::black();
    second.diffuse = SuperShader::Material::Component(Color3(0.5f, 0.5f, 0.5f));
    second.diffuse.map = diffuseMap;
    second.transmit = Color3::black();
    second.specular = Color3(0, 0.5f, 0);
    second.reflect = Color3(0.4f, 0.4f, 0.4f);
    second.specularExponent = Color3(40, 40, 40);

    model->updateAll();
    return model;
}

// Only the first triangle list of the first part is recoloured; any other lists keep their loaded
// materials. Every failure returns an empty model named "".
ArticulatedModelRef createColoredModel(const std::string& filename, const Color3& color,
                                       const CoordinateFrame& cframe) {
    ArticulatedModelRef model;
    try {
        model = ArticulatedModel::fromFile(filename, cframe);
    } catch (const std::exception& e) {
        Log::common()->printf("Sample model '%s' could not be loaded: %s\n", filename.c_str(), e.what());
        return emptyModel("");
    }
    if (model->partArray.size() < 1 || model->partArray[0].triListArray.size() < 1) {
        Log::common()->printf("Sample model '%s' has no triangles\n", filename.c_str());
        return emptyModel("");
    }
    SuperShader::Material& material = model->partArray[0].triListArray[0].material;
    material.diffuse = color;
    material.transmit = Color3::black();
    material.reflect = Color3::black();
    material.specular = Color3(0.05f, 0.05f, 0.05f);
    material.specularExponent = Color3(10, 10, 10);
    model->updateAll();
    return model;
}

namespace {

// One row of the stick figure table: the mesh file, the parent's position in the table (-1 for the
// root), the offset from the parent, and up to three child positions, with -1 marking unused
// slots.
struct Limb {
    const char* name;
    const char* file;
    int parent;
    Vector3 translation;
    int children[3];
};

// Parent and child numbers refer to positions in this table of 19 rows, and every parent comes
// before its children.
const Limb STICK_FIGURE[] = {
    {"Root", "stickfigure/pelvis.ifs", -1, Vector3(0, 0, 0), {1, 8, 16}},
    {"Chest", "stickfigure/chest.ifs", 0, Vector3(0, 0.325f, 0), {2, 3, 11}},
    {"Head", "stickfigure/head.ifs", 1, Vector3(0, 0.225f, 0), {-1, -1, -1}},
    {"Left Humerus", "stickfigure/lhumerus.ifs", 1, Vector3(-0.25f, 0.15f, 0), {4, -1, -1}},
    {"Left Radius", "stickfigure/lradius.ifs", 3, Vector3(-0.275f, 0, 0), {5, -1, -1}},
    {"Left Hand", "stickfigure/lhand.ifs", 4, Vector3(-0.225f, 0, 0), {6, 7, -1}},
    {"Left Fingers", "stickfigure/lfingers.ifs", 5, Vector3(-0.0985f, 0.0545f, 0), {-1, -1, -1}},
    {"Left Thumb", "stickfigure/lthumb.ifs", 5, Vector3(-0.05f, 0.005f, 0), {-1, -1, -1}},
    {"Left Femur", "stickfigure/lfemur.ifs", 0, Vector3(-0.1f, 0.07f, 0), {9, -1, -1}},
    {"Left Tibia", "stickfigure/ltibia.ifs", 8, Vector3(0, -0.35f, 0), {10, -1, -1}},
    {"Left Foot", "stickfigure/lfoot.ifs", 9, Vector3(-0.05f, -0.225f, 0), {-1, -1, -1}},
    {"Right Humerus", "stickfigure/rhumerus.ifs", 1, Vector3(0.25f, 0.15f, 0), {12, -1, -1}},
    {"Right Radius", "stickfigure/rradius.ifs", 11, Vector3(0.275f, 0, 0), {13, -1, -1}},
    {"Right Hand", "stickfigure/rhand.ifs", 12, Vector3(0.225f, 0, 0), {14, 15, -1}},
    {"Right Fingers", "stickfigure/rfingers.ifs", 13, Vector3(0.0985f, 0.0545f, 0), {-1, -1, -1}},
    {"Right Thumb", "stickfigure/rthumb.ifs", 13, Vector3(0.05f, 0.005f, 0), {-1, -1, -1}},
    {"Right Femur", "stickfigure/rfemur.ifs", 0, Vector3(0.1f, 0.07f, 0), {17, -1, -1}},
    {"Right Tibia", "stickfigure/rtibia.ifs", 16, Vector3(0, -0.35f, 0), {18, -1, -1}},
    {"Right Foot", "stickfigure/rfoot.ifs", 17, Vector3(0.05f, -0.225f, 0), {-1, -1, -1}},
};

// The limbs are drawn at half the size of their files.
const float LIMB_SCALE = 0.5f;

}  // namespace

ArticulatedModelRef createStickFigure(const SuperShader::Material& material) {
    ArticulatedModelRef model = emptyModel("Stick Figure");
    const int numLimbs = int(sizeof(STICK_FIGURE) / sizeof(STICK_FIGURE[0]));
    for (int i = 0; i < numLimbs; ++i) {
        const Limb& limb = STICK_FIGURE[i];
        ArticulatedModelRef limbModel;
        try {
            // The second argument scales the loaded limb; LIMB_SCALE halves it.
            limbModel = ArticulatedModel::fromFile(limb.file, LIMB_SCALE);
        } catch (const std::exception& e) {
            Log::common()->printf("Stick figure limb '%s' could not be loaded: %s\n", limb.file, e.what());
            // One failed limb discards the limbs already added and returns a fresh empty model.
            return emptyModel("Stick Figure");
        }
        if (limbModel->partArray.size() < 1 || limbModel->partArray[0].triListArray.size() < 1) {
            Log::common()->printf("Stick figure limb '%s' has no triangles\n", limb.file);
            return emptyModel("Stick Figure");
        }
        // Only the limb's first part is copied. Because the model starts empty and limbs are
        // appended in table order, part i is table row i, and the parent and child numbers rely on
        // that.
        model->partArray.append(limbModel->partArray[0]);
        ArticulatedModel::Part& part = model->partArray.last();
        part.name = limb.name;
        part.parent = limb.parent;
        // The root keeps the frame it was loaded with; every other part is placed at its offset
        // from the parent, with no rotation.
        if (i > 0) {
            part.cframe = CoordinateFrame(Matrix3::identity(), limb.translation);
        }
        // Only the first triangle list receives the given material.
        part.triListArray[0].material = material;
        for (int c : limb.children) {
            if (c >= 0) {
                part.subPartArray.append(c);
            }
        }
    }
    model->updateAll();
    return model;
}

// Starts from a default material and sets diffuse (0.5, 0.25, 0), white specular with exponent 60,
// and reflection (0.3, 0.3, 0).
SuperShader::Material createSampleMaterial() {
    SuperShader::Material material;
    material.diffuse = Color3(0.5f, 0.25f, 0);
    material.specular = Color3(1, 1, 1);
    material.specularExponent = Color3(60, 60, 60);
    material.reflect = Color3(0.3f, 0.3f, 0);
    return material;
}
