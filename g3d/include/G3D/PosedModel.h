// PosedModel: a model placed in the world for one frame, as the renderer sees
// it. Held through PosedModelRef.
//
// The virtual operations come in this fixed slot order (subclasses and tests
// rely on it). Operations without a base body are pure; the others give
// G3D-style defaults built on the pure ones.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Box.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/MeshAlg.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Sphere.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"

namespace G3D {

class RenderDevice;
class GLight;
class Matrix4;
class Texture;
class Lighting;
typedef ReferenceCountedPointer<Texture> TextureRef;
typedef ReferenceCountedPointer<Lighting> LightingRef;

class PosedModel;
typedef ReferenceCountedPointer<PosedModel> PosedModelRef;

class PosedModel : public ReferenceCountedObject {
public:
    // 1
    virtual ~PosedModel();

    // 2: a name for debugging displays.
    virtual std::string name() const = 0;

    // 3: true when drawing must go after the opaque models (base: false).
    virtual bool hasTransparency() const;

    // 4: object-to-world frame.
    virtual void getCoordinateFrame(CoordinateFrame& c) const = 0;

    // 5: the frame of slot 4, by value.
    virtual CoordinateFrame coordinateFrame() const;

    // 6: vertices and normals in object space.
    virtual const MeshAlg::Geometry& objectSpaceGeometry() const = 0;

    // 7: slot 6 carried by slot 5 (points moved, normals rotated).
    virtual void getWorldSpaceGeometry(MeshAlg::Geometry& geometry) const;

    // 8: one normal per triangle of slot 19 over the vertices of slot 6
    // (unit length when normalize; zero for a degenerate triangle).
    virtual void getObjectSpaceFaceNormals(Array<Vector3>& faceNormals,
                                           bool normalize = true) const;

    // 9: slot 8 rotated into world space.
    virtual void getWorldSpaceFaceNormals(Array<Vector3>& faceNormals,
                                          bool normalize = true) const;

    // 10
    virtual const Array<Vector3>& objectSpaceFaceNormals(bool normalize = true) const = 0;
    // 11
    virtual const Array<MeshAlg::Face>& faces() const = 0;
    // 12
    virtual const Array<MeshAlg::Edge>& edges() const = 0;
    // 13
    virtual const Array<MeshAlg::Vertex>& vertices() const = 0;

    // 14: one texture coordinate per vertex (base: an empty array).
    virtual const Array<Vector2>& texCoords() const;

    // 15 (base: false)
    virtual bool hasTexCoords() const;

    // 16
    virtual const Array<MeshAlg::Face>& weldedFaces() const = 0;
    // 17
    virtual const Array<MeshAlg::Edge>& weldedEdges() const = 0;
    // 18
    virtual const Array<MeshAlg::Vertex>& weldedVertices() const = 0;

    // 19: three vertex indices per triangle, into slot 6's arrays.
    virtual const Array<int>& triangleIndices() const = 0;

    // 20
    virtual void getObjectSpaceBoundingSphere(Sphere& s) const = 0;
    // 21: slot 20 by value.
    virtual Sphere objectSpaceBoundingSphere() const;
    // 22: slot 21 carried by slot 5.
    virtual void getWorldSpaceBoundingSphere(Sphere& s) const;
    // 23: slot 22 by value.
    virtual Sphere worldSpaceBoundingSphere() const;

    // 24
    virtual void getObjectSpaceBoundingBox(Box& box) const = 0;
    // 25: slot 24 by value.
    virtual Box objectSpaceBoundingBox() const;
    // 26: slot 25 carried by slot 5 (an oriented box).
    virtual void getWorldSpaceBoundingBox(Box& box) const;
    // 27: slot 26 by value.
    virtual Box worldSpaceBoundingBox() const;

    // 28: draws with the render state the caller set.
    virtual void render(RenderDevice* renderDevice) const = 0;

    // 29
    virtual int numBoundaryEdges() const = 0;
    // 30
    virtual int numWeldedBoundaryEdges() const = 0;

    // 31: every term not lit by a shadow-casting light. Choice (base): the
    // lighting's ambient and lights are applied, then render(), all inside a
    // pushed render state. A null lighting draws with the caller's lighting.
    virtual void renderNonShadowed(RenderDevice* renderDevice,
                                   const LightingRef& lighting) const;

    // 32: adds one light. Choice (base): render() added (blend ONE, ONE,
    // depth writes off) with only that light and no ambient.
    virtual void renderShadowedLightPass(RenderDevice* renderDevice,
                                         const GLight& light) const;

    // 33: adds one shadow-mapped light. Choice (base): as slot 32; the shadow
    // map is not used.
    virtual void renderShadowMappedLightPass(RenderDevice* renderDevice,
                                             const GLight& light,
                                             const Matrix4& lightMVP,
                                             const TextureRef& shadowMap) const;

    // 34: sends the triangles of slot 19 over slot 6 in immediate mode, with
    // the object-to-world matrix set to slot 5 for the duration.
    virtual void sendGeometry(RenderDevice* renderDevice) const;

    // Splits inModels by hasTransparency() into opaque (front to back) and
    // transparent (back to front), ordered by the world bounding sphere
    // centre along wsLook. Choice: ties keep input order. Calls nothing else
    // on the models (subclasses may assert on every other query).
    static void sort(const Array<PosedModelRef>& inModels,
                     const Vector3& wsLook,
                     Array<PosedModelRef>& opaque,
                     Array<PosedModelRef>& transparent);

protected:
    PosedModel() {}
};

}  // namespace G3D
