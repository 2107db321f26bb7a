// The level's drawn model and its posed model.
#include "vosk/q3mapmodel.h"

#include <limits>

#include "G3D/Box.h"
#include "G3D/GCamera.h"
#include "G3D/Sphere.h"
#include "G3D/debugAssert.h"
#include "vosk/q3map/bspmap.h"
#include "vosk/world.h"

using namespace G3D;

namespace vosk {

namespace {

// Empty answers of the queries the level cannot give (made on first use).
const MeshAlg::Geometry& emptyGeometry() {
    // A function-local static built on first use, so the returned reference stays valid for the
    // rest of the program.
    static const MeshAlg::Geometry g;
    return g;
}
template <class T>
const Array<T>& emptyArray() {
    // Each element type T gets its own static empty array.
    static const Array<T> a;
    return a;
}

}  // namespace

// A null map afterwards marks a failed load; render and Q3MapModel::map rely on that.
Q3MapModel::Q3MapPosedModel::Q3MapPosedModel(const std::string& directory, const std::string& fileName) {
    map = new BSPMAP::Map();
    // A level is a data file: one that is missing or refused is the game's
    // to report (loadError), not an assertion of the engine.
    if (!map->load(directory, fileName)) {
        loadError = map->loadError();
        delete map;
        map = nullptr;
    }
}

// The posed model owns the map. After a failed load map is null, and deleting null does nothing.
Q3MapModel::Q3MapPosedModel::~Q3MapPosedModel() { delete map; }

std::string Q3MapModel::Q3MapPosedModel::name() const { return "Q3 BSP Map"; }

bool Q3MapModel::Q3MapPosedModel::hasTransparency() const { return false; }

// Each query that asserts false is one the level cannot answer. A debug build stops at the
// assertion; otherwise the query returns an identity frame, an empty shape or an empty array.
void Q3MapModel::Q3MapPosedModel::getCoordinateFrame(CoordinateFrame& c) const {
    debugAssert(false);
    c = CoordinateFrame();
}

CoordinateFrame Q3MapModel::Q3MapPosedModel::coordinateFrame() const {
    debugAssert(false);
    return CoordinateFrame();
}

const MeshAlg::Geometry& Q3MapModel::Q3MapPosedModel::objectSpaceGeometry() const {
    debugAssert(false);
    return emptyGeometry();
}

void Q3MapModel::Q3MapPosedModel::getWorldSpaceFaceNormals(Array<Vector3>& faceNormals, bool) const {
    debugAssert(false);
    faceNormals.clear();
}

const Array<Vector3>& Q3MapModel::Q3MapPosedModel::objectSpaceFaceNormals(bool) const {
    debugAssert(false);
    return emptyArray<Vector3>();
}

const Array<MeshAlg::Face>& Q3MapModel::Q3MapPosedModel::faces() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Face>();
}

const Array<MeshAlg::Edge>& Q3MapModel::Q3MapPosedModel::edges() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Edge>();
}

const Array<MeshAlg::Vertex>& Q3MapModel::Q3MapPosedModel::vertices() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Vertex>();
}

const Array<Vector2>& Q3MapModel::Q3MapPosedModel::texCoords() const {
    debugAssert(false);
    return emptyArray<Vector2>();
}

bool Q3MapModel::Q3MapPosedModel::hasTexCoords() const {
    debugAssert(false);
    return false;
}

const Array<MeshAlg::Face>& Q3MapModel::Q3MapPosedModel::weldedFaces() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Face>();
}

const Array<MeshAlg::Edge>& Q3MapModel::Q3MapPosedModel::weldedEdges() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Edge>();
}

const Array<MeshAlg::Vertex>& Q3MapModel::Q3MapPosedModel::weldedVertices() const {
    debugAssert(false);
    return emptyArray<MeshAlg::Vertex>();
}

const Array<int>& Q3MapModel::Q3MapPosedModel::triangleIndices() const {
    debugAssert(false);
    return emptyArray<int>();
}

void Q3MapModel::Q3MapPosedModel::getObjectSpaceBoundingSphere(Sphere& s) const {
    debugAssert(false);
    s = Sphere();
}

Sphere Q3MapModel::Q3MapPosedModel::objectSpaceBoundingSphere() const {
    debugAssert(false);
    return Sphere();
}

void Q3MapModel::Q3MapPosedModel::getWorldSpaceBoundingSphere(Sphere& s) const {
    // An infinite radius at the origin means a test against this sphere never excludes the level.
    // The two world-space sphere queries are the only bounds that do not assert.
    s = Sphere(Vector3::zero(), std::numeric_limits<float>::infinity());
}

Sphere Q3MapModel::Q3MapPosedModel::worldSpaceBoundingSphere() const {
    return Sphere(Vector3::zero(), std::numeric_limits<float>::infinity());
}

void Q3MapModel::Q3MapPosedModel::getObjectSpaceBoundingBox(Box& box) const {
    debugAssert(false);
    box = Box();
}

Box Q3MapModel::Q3MapPosedModel::objectSpaceBoundingBox() const {
    debugAssert(false);
    return Box();
}

void Q3MapModel::Q3MapPosedModel::getWorldSpaceBoundingBox(Box& box) const {
    debugAssert(false);
    box = Box();
}

Box Q3MapModel::Q3MapPosedModel::worldSpaceBoundingBox() const {
    debugAssert(false);
    return Box();
}

// Draws nothing after a failed load. The map draws itself for the view of the World singleton's
// camera.
void Q3MapModel::Q3MapPosedModel::render(RenderDevice* renderDevice) const {
    if (map == nullptr) return;
    // Choice: without a World camera there is no view to draw the level for.
    const GCamera* camera = World::instance()->gcamera;
    if (camera == nullptr) return;
    map->render(renderDevice, *camera);
}

int Q3MapModel::Q3MapPosedModel::numBoundaryEdges() const {
    debugAssert(false);
    return 0;
}

int Q3MapModel::Q3MapPosedModel::numWeldedBoundaryEdges() const {
    debugAssert(false);
    return 0;
}

// The lighting argument is ignored, so this draws exactly what render draws.
void Q3MapModel::Q3MapPosedModel::renderNonShadowed(RenderDevice* renderDevice, const LightingRef&) const {
    render(renderDevice);
}

// The shadowed light passes draw nothing, so no light adds to the level beyond its non-shadowed
// pass.
void Q3MapModel::Q3MapPosedModel::renderShadowedLightPass(RenderDevice*, const GLight&) const {}

void Q3MapModel::Q3MapPosedModel::renderShadowMappedLightPass(RenderDevice*, const GLight&, const Matrix4&,
                                                              const TextureRef&) const {}

void Q3MapModel::Q3MapPosedModel::getObjectSpaceGeometry(MeshAlg::Geometry& geometry) const {
    debugAssert(false);
    geometry = emptyGeometry();
}

// This overload leaves both outputs untouched.
void Q3MapModel::Q3MapPosedModel::getObjectSpaceGeometry(MeshAlg::Geometry&, CoordinateFrame&) const {
    debugAssert(false);
}

// The level file is loaded here, once per Q3MapModel, into its single posed model.
Q3MapModel::Q3MapModel(const std::string& directory, const std::string& fileName)
    : m_posedModel(new Q3MapPosedModel(directory, fileName)) {}

Q3MapModel::~Q3MapModel() {}

Q3MapModelRef Q3MapModel::create(const std::string& directory, const std::string& fileName) {
    return Q3MapModelRef(new Q3MapModel(directory, fileName));
}

// Appends the same posed model on every call and ignores the frame, so the level is always drawn
// in world space.
void Q3MapModel::pose(Array<PosedModelRef>& posedModelArray, const CoordinateFrame&) {
    posedModelArray.append(m_posedModel);
}

// Null when the load failed; loadError then explains why.
BSPMAP::Map* Q3MapModel::map() const { return m_posedModel->map; }

const std::string& Q3MapModel::loadError() const { return m_posedModel->loadError; }

}  // namespace vosk
