// Q3MapModel: the level as a drawn model. Its one posed model
// (Q3MapModel::Q3MapPosedModel) owns the loaded BSPMAP::Map and draws it with
// the BSP renderer, always in world coordinates, with the World's camera.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/PosedModel.h"
#include "G3D/ReferenceCount.h"

namespace BSPMAP {
class Map;
}

namespace vosk {

class Q3MapModel;
typedef G3D::ReferenceCountedPointer<Q3MapModel> Q3MapModelRef;

class Q3MapModel : public G3D::ReferenceCountedObject {
public:
    // The level for one frame. Only name, hasTransparency, the world bounding
    // sphere and the render operations are meaningful; the other G3D queries
    // raise a debug assertion and give empty values.
    class Q3MapPosedModel : public G3D::PosedModel {
    public:
        // Loads directory + "maps/" + fileName; a missing file or a failed load
        // leaves no map (nothing is drawn) and says why in loadError.
        Q3MapPosedModel(const std::string& directory, const std::string& fileName);
        // Deletes the map.
        ~Q3MapPosedModel() override;

        std::string name() const override;
        bool hasTransparency() const override;
        void getCoordinateFrame(G3D::CoordinateFrame& c) const override;
        G3D::CoordinateFrame coordinateFrame() const override;
        const G3D::MeshAlg::Geometry& objectSpaceGeometry() const override;
        void getWorldSpaceFaceNormals(G3D::Array<G3D::Vector3>& faceNormals, bool normalize = true) const override;
        const G3D::Array<G3D::Vector3>& objectSpaceFaceNormals(bool normalize = true) const override;
        const G3D::Array<G3D::MeshAlg::Face>& faces() const override;
        const G3D::Array<G3D::MeshAlg::Edge>& edges() const override;
        const G3D::Array<G3D::MeshAlg::Vertex>& vertices() const override;
        const G3D::Array<G3D::Vector2>& texCoords() const override;
        bool hasTexCoords() const override;
        const G3D::Array<G3D::MeshAlg::Face>& weldedFaces() const override;
        const G3D::Array<G3D::MeshAlg::Edge>& weldedEdges() const override;
        const G3D::Array<G3D::MeshAlg::Vertex>& weldedVertices() const override;
        const G3D::Array<int>& triangleIndices() const override;
        void getObjectSpaceBoundingSphere(G3D::Sphere& s) const override;
        G3D::Sphere objectSpaceBoundingSphere() const override;
        // A sphere at the origin with infinite radius: nothing outside the BSP
        // renderer culls the level.
        void getWorldSpaceBoundingSphere(G3D::Sphere& s) const override;
        G3D::Sphere worldSpaceBoundingSphere() const override;
        void getObjectSpaceBoundingBox(G3D::Box& box) const override;
        G3D::Box objectSpaceBoundingBox() const override;
        void getWorldSpaceBoundingBox(G3D::Box& box) const override;
        G3D::Box worldSpaceBoundingBox() const override;
        // Draws the map with the World's current camera (nothing without a map
        // or a camera).
        void render(G3D::RenderDevice* renderDevice) const override;
        int numBoundaryEdges() const override;
        int numWeldedBoundaryEdges() const override;
        // The same as render; the lighting is not used (the level is lit by
        // its light maps).
        void renderNonShadowed(G3D::RenderDevice* renderDevice, const G3D::LightingRef& lighting) const override;
        // The level takes no added light passes: these draw nothing.
        void renderShadowedLightPass(G3D::RenderDevice* renderDevice, const G3D::GLight& light) const override;
        void renderShadowMappedLightPass(G3D::RenderDevice* renderDevice, const G3D::GLight& light,
                                         const G3D::Matrix4& lightMVP,
                                         const G3D::TextureRef& shadowMap) const override;

        // Two further getters nothing calls: each raises a debug assertion;
        // the first gives an empty geometry, the second nothing.
        virtual void getObjectSpaceGeometry(G3D::MeshAlg::Geometry& geometry) const;
        virtual void getObjectSpaceGeometry(G3D::MeshAlg::Geometry& geometry, G3D::CoordinateFrame& frame) const;

        // The loaded level, owned; null when loading failed.
        BSPMAP::Map* map = nullptr;
        // Why loading failed, naming the file; empty when the level loaded.
        std::string loadError;
    };
    typedef G3D::ReferenceCountedPointer<Q3MapPosedModel> Q3MapPosedModelRef;

    // A new model with its posed model, loading directory + "maps/" + fileName
    // (textures under directory).
    static Q3MapModelRef create(const std::string& directory, const std::string& fileName);

    ~Q3MapModel() override;

    // Appends the model's one posed model (the same object every call); frame
    // is not used, the level is always drawn in world coordinates.
    void pose(G3D::Array<G3D::PosedModelRef>& posedModelArray, const G3D::CoordinateFrame& frame);

    // The level; null when it failed to load.
    BSPMAP::Map* map() const;
    // Why the level failed to load, naming the file; empty when it loaded.
    const std::string& loadError() const;

private:
    Q3MapModel(const std::string& directory, const std::string& fileName);

    Q3MapPosedModelRef m_posedModel;
};

}  // namespace vosk
