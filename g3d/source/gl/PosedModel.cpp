/*
 * Default behaviour for posed models, built on getCoordinateFrame, objectSpaceGeometry,
 * triangleIndices and the object-space bounding getters. World-space geometry, face normals and
 * bounds come from pushing object-space data through the coordinate frame, and rendering sends the
 * triangles in immediate mode. The value-returning helpers wrap the out-parameter getters. The
 * light passes draw the model again with one light added onto what is already in the frame buffer.
 * sort splits models into opaque and transparent lists ordered along the look vector.
 */
#include "G3D/PosedModel.h"

#include <algorithm>
#include <vector>

#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/Matrix4.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"

namespace G3D {

PosedModel::~PosedModel() {}

bool PosedModel::hasTransparency() const { return false; }

CoordinateFrame PosedModel::coordinateFrame() const {
    CoordinateFrame c;
    getCoordinateFrame(c);
    return c;
}

void PosedModel::getWorldSpaceGeometry(MeshAlg::Geometry& geometry) const {
    const CoordinateFrame c = coordinateFrame();
    const MeshAlg::Geometry& object = objectSpaceGeometry();
    geometry.vertexArray.resize(object.vertexArray.size());
    // Points take the full transform, while normals take only its rotation part through
    // vectorToWorldSpace. Each output array is sized to match the object array.
    for (int i = 0; i < object.vertexArray.size(); ++i) {
        geometry.vertexArray[i] = c.pointToWorldSpace(object.vertexArray[i]);
    }
    geometry.normalArray.resize(object.normalArray.size());
    for (int i = 0; i < object.normalArray.size(); ++i) {
        geometry.normalArray[i] = c.vectorToWorldSpace(object.normalArray[i]);
    }
}

void PosedModel::getObjectSpaceFaceNormals(Array<Vector3>& faceNormals, bool normalize) const {
    const Array<Vector3>& v = objectSpaceGeometry().vertexArray;
    const Array<int>& index = triangleIndices();
    const int n = v.size();
    // Trailing indices short of a full triangle are dropped, so 7 indices give 2 faces.
    faceNormals.resize(index.size() / 3);
    for (int f = 0; f < faceNormals.size(); ++f) {
        const int a = index[3 * f], b = index[3 * f + 1], c = index[3 * f + 2];
        // A face with an index outside the vertex array gets a zero normal instead of being
        // skipped, so face f still matches indices 3f to 3f+2.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            faceNormals[f] = Vector3::zero();
            continue;
        }
        // For a counter-clockwise a, b, c this gives a normal by the right-hand rule.
        // Unnormalized, its length is twice the triangle's area.
        const Vector3 normal = (v[b] - v[a]).cross(v[c] - v[a]);
        faceNormals[f] = normalize ? normal.direction() : normal;
    }
}

void PosedModel::getWorldSpaceFaceNormals(Array<Vector3>& faceNormals, bool normalize) const {
    getObjectSpaceFaceNormals(faceNormals, normalize);
    const CoordinateFrame c = coordinateFrame();
    for (int f = 0; f < faceNormals.size(); ++f) {
        faceNormals[f] = c.vectorToWorldSpace(faceNormals[f]);
    }
}

const Array<Vector2>& PosedModel::texCoords() const {
    // A static, so the returned reference stays valid after the call.
    static const Array<Vector2> empty;
    return empty;
}

bool PosedModel::hasTexCoords() const { return false; }

Sphere PosedModel::objectSpaceBoundingSphere() const {
    Sphere s;
    getObjectSpaceBoundingSphere(s);
    return s;
}

void PosedModel::getWorldSpaceBoundingSphere(Sphere& s) const {
    s = coordinateFrame().toWorldSpace(objectSpaceBoundingSphere());
}

Sphere PosedModel::worldSpaceBoundingSphere() const {
    Sphere s;
    getWorldSpaceBoundingSphere(s);
    return s;
}

Box PosedModel::objectSpaceBoundingBox() const {
    Box b;
    getObjectSpaceBoundingBox(b);
    return b;
}

void PosedModel::getWorldSpaceBoundingBox(Box& box) const {
    box = coordinateFrame().toWorldSpace(objectSpaceBoundingBox());
}

Box PosedModel::worldSpaceBoundingBox() const {
    Box b;
    getWorldSpaceBoundingBox(b);
    return b;
}

// With null lighting, the model renders with whatever lighting state rd already has. pushState and
// popState keep every change from outliving the call.
void PosedModel::renderNonShadowed(RenderDevice* rd, const LightingRef& lighting) const {
    rd->pushState();
    if (lighting.notNull()) {
        rd->enableLighting();
        rd->setAmbientLightColor(lighting->ambientTop);
        // Lights past MAX_LIGHTS are dropped and the remaining slots disabled, so lights from
        // earlier state don't add in. With three lights, slots 0 to 2 get them and the rest are
        // switched off.
        const int k = std::min(lighting->lightArray.size(), int(RenderDevice::MAX_LIGHTS));
        for (int i = 0; i < RenderDevice::MAX_LIGHTS; ++i) {
            if (i < k) {
                rd->setLight(i, lighting->lightArray[i]);
            } else {
                rd->setLight(i, nullptr);
            }
        }
    }
    render(rd);
    rd->popState();
}

namespace {

void renderAddedLight(const PosedModel& model, RenderDevice* rd, const GLight& light) {
    rd->pushState();
    // Additive blending with depth writes off adds one light's contribution on top of an earlier
    // pass without changing its depth. Black ambient keeps the ambient term from being added a
    // second time.
    rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE, RenderDevice::BLENDEQ_ADD);
    rd->setDepthWrite(false);
    rd->enableLighting();
    rd->setAmbientLightColor(Color3::black());
    rd->setLight(0, light);
    for (int i = 1; i < RenderDevice::MAX_LIGHTS; ++i) {
        rd->setLight(i, nullptr);
    }
    model.render(rd);
    rd->popState();
}

}  // namespace

void PosedModel::renderShadowedLightPass(RenderDevice* rd, const GLight& light) const {
    renderAddedLight(*this, rd, light);
}

// The light matrix and shadow map are ignored here; this pass draws the same as
// renderShadowedLightPass.
void PosedModel::renderShadowMappedLightPass(RenderDevice* rd, const GLight& light, const Matrix4&,
                                             const TextureRef&) const {
    renderAddedLight(*this, rd, light);
}

void PosedModel::sendGeometry(RenderDevice* rd) const {
    const MeshAlg::Geometry& geometry = objectSpaceGeometry();
    const Array<int>& index = triangleIndices();
    const int n = geometry.vertexArray.size();
    // Normals are sent only when there is exactly one per vertex.
    const bool normalsMatch = geometry.normalArray.size() == n;

    // The caller's object-to-world matrix is restored after drawing.
    const CoordinateFrame saved = rd->getObjectToWorldMatrix();
    rd->setObjectToWorldMatrix(coordinateFrame());
    rd->beginPrimitive(RenderDevice::TRIANGLES);
    for (int i = 0; i + 2 < index.size(); i += 3) {
        const int a = index[i], b = index[i + 1], c = index[i + 2];
        // A bad triangle is skipped whole, so the number of vertices sent stays a multiple of
        // three, as TRIANGLES counting expects.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int v = index[i + k];
            if (normalsMatch) {
                rd->setNormal(geometry.normalArray[v]);
            }
            rd->sendVertex(geometry.vertexArray[v]);
        }
    }
    rd->endPrimitive();
    rd->setObjectToWorldMatrix(saved);
}

void PosedModel::sort(const Array<PosedModelRef>& inModels, const Vector3& wsLook,
                      Array<PosedModelRef>& opaque, Array<PosedModelRef>& transparent) {
    struct Keyed {
        float depth;
        PosedModelRef model;
    };
    std::vector<Keyed> o, t;
    for (int i = 0; i < inModels.size(); ++i) {
        const PosedModelRef& m = inModels[i];
        const bool isTransparent = m->hasTransparency();
        float depth = m->worldSpaceBoundingSphere().center.dot(wsLook);
        // Only NaN compares unequal to itself.
        if (!(depth == depth)) {
            // A NaN would break the ordering; such a model goes in the middle.
            depth = 0;
        }
        (isTransparent ? t : o).push_back(Keyed{depth, m});
    }
    // Along the look vector a larger dot product is farther away.
    std::stable_sort(o.begin(), o.end(), [](const Keyed& a, const Keyed& b) { return a.depth < b.depth; });
    // Transparent models go far to near for back-to-front blending, and opaque ones go near to
    // far. stable_sort keeps the input order among equal depths.
    std::stable_sort(t.begin(), t.end(), [](const Keyed& a, const Keyed& b) { return a.depth > b.depth; });
    // The outputs are cleared only after every model has been copied into o and t, so either
    // output may be the same array as inModels.
    opaque.clear();
    transparent.clear();
    for (const Keyed& k : o) opaque.append(k.model);
    for (const Keyed& k : t) transparent.append(k.model);
}

}  // namespace G3D
