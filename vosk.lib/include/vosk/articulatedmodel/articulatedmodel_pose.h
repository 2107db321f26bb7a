// PosedArticulatedModel: one triangle list of one part of an ArticulatedModel,
// placed in the world for one frame. Made by ArticulatedModel::pose; reads
// its part and list through the model at every call and copies no geometry.
//
// Drawing follows the graphics profile; this program runs the fixed-function
// arm: emission, environment reflection, then lit diffuse and specular, each
// pass after the first added (blend ONE, ONE) with depth writes off, every
// state change between a push and a pop of the device state.
#pragma once

#include <string>

#include "G3D/PosedModel.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

class PosedArticulatedModel : public G3D::PosedModel {
public:
    // A null model at the identity frame with an empty name.
    PosedArticulatedModel();
    // Triangle list listIndex of part partIndex of model, at cframe (world).
    PosedArticulatedModel(const ArticulatedModelRef& model, int partIndex, int listIndex,
                          const G3D::CoordinateFrame& cframe, const std::string& name);
    ~PosedArticulatedModel() override;

    std::string name() const override;
    // True when the list's transmit term is not black.
    bool hasTransparency() const override;
    void getCoordinateFrame(G3D::CoordinateFrame& c) const override;
    // The part's vertices and normals (part space).
    const G3D::MeshAlg::Geometry& objectSpaceGeometry() const override;
    // Unsupported queries: a debug assertion, then an empty list.
    const G3D::Array<G3D::Vector3>& objectSpaceFaceNormals(bool normalize = true) const override;
    const G3D::Array<G3D::MeshAlg::Face>& faces() const override;
    const G3D::Array<G3D::MeshAlg::Edge>& edges() const override;
    const G3D::Array<G3D::MeshAlg::Vertex>& vertices() const override;
    // The part's texture coordinates.
    const G3D::Array<G3D::Vector2>& texCoords() const override;
    bool hasTexCoords() const override;
    // Unsupported queries: a debug assertion, then an empty list.
    const G3D::Array<G3D::MeshAlg::Face>& weldedFaces() const override;
    const G3D::Array<G3D::MeshAlg::Edge>& weldedEdges() const override;
    // An empty list, without assertion.
    const G3D::Array<G3D::MeshAlg::Vertex>& weldedVertices() const override;
    // The list's indices into the part's vertices.
    const G3D::Array<int>& triangleIndices() const override;
    // The list's bounds (part space).
    void getObjectSpaceBoundingSphere(G3D::Sphere& s) const override;
    void getObjectSpaceBoundingBox(G3D::Box& box) const override;
    // Plain drawing with the caller's lighting: diffuse texture and colour,
    // specular and shininess of the material.
    void render(G3D::RenderDevice* renderDevice) const override;
    // A debug assertion, then 0.
    int numBoundaryEdges() const override;
    // 0, without assertion.
    int numWeldedBoundaryEdges() const override;
    // Every term of the material under lighting (null: the caller's lights).
    void renderNonShadowed(G3D::RenderDevice* renderDevice,
                           const G3D::LightingRef& lighting) const override;
    // Not supported: the debug assertion "Unimplemented"; draws nothing.
    void renderShadowedLightPass(G3D::RenderDevice* renderDevice,
                                 const G3D::GLight& light) const override;
    // Adds one shadow-mapped light (diffuse and specular, no ambient) to the
    // drawn surface: light in world space, lightMVP from world space to the
    // light's clip space, shadowMap the light's depth map. Nothing for a
    // material whose diffuse and specular are black.
    void renderShadowMappedLightPass(G3D::RenderDevice* renderDevice, const G3D::GLight& light,
                                     const G3D::Matrix4& lightMVP,
                                     const G3D::TextureRef& shadowMap) const override;
    // Sends the list's triangles at cframe: from the vertex buffers, or in
    // immediate mode when the device draws wireframe or points.
    void sendGeometry(G3D::RenderDevice* renderDevice) const override;

    // Draws the opaque terms by the graphics profile; true when anything was
    // drawn. Blending and depth writes come back as the caller had them.
    bool renderNonShadowedOpaqueTerms(G3D::RenderDevice* renderDevice,
                                      const G3D::LightingRef& lighting) const;
    // The FIXED_FUNCTION arm of renderNonShadowedOpaqueTerms.
    bool renderFFNonShadowedOpaqueTerms(G3D::RenderDevice* renderDevice,
                                        const G3D::LightingRef& lighting) const;

    // The PS14 arm: emission, then the lit diffuse and the environment
    // reflection folded into one pass with texture combiners (up to four
    // units). True when anything was drawn.
    bool renderPS14NonShadowedOpaqueTerms(G3D::RenderDevice* renderDevice,
                                          const G3D::LightingRef& lighting) const;
    // The PS20 arm: every term in one pass of the list's non-shadowed shader;
    // false (nothing drawn) when emit, reflect, specular and diffuse are black.
    // lighting must not be null.
    bool renderPS20NonShadowedOpaqueTerms(G3D::RenderDevice* renderDevice,
                                          const G3D::LightingRef& lighting) const;
    // The shadow-mapped light pass of FIXED_FUNCTION and PS14: the lit diffuse
    // and then the specular, each added and masked by the shadow map on
    // texture unit 1.
    void renderFFShadowMappedLightPass(G3D::RenderDevice* renderDevice, const G3D::GLight& light,
                                       const G3D::Matrix4& lightMVP,
                                       const G3D::TextureRef& shadowMap) const;
    // The shadow-mapped light pass of PS20, added with the list's
    // shadow-mapped shader.
    void renderPS20ShadowMappedLightPass(G3D::RenderDevice* renderDevice, const G3D::GLight& light,
                                         const G3D::Matrix4& lightMVP,
                                         const G3D::TextureRef& shadowMap) const;

    // The first time (alreadyAdditive false) switches to added passes: blend
    // ONE, ONE, ADD and depth writes off; then sets alreadyAdditive.
    static void setAdditive(G3D::RenderDevice* renderDevice, bool& alreadyAdditive);

    int partIndex() const { return m_partIndex; }
    int listIndex() const { return m_listIndex; }

private:
    // The first pass of the opaque terms: the emission, added as setAdditive
    // says; nothing when it is black.
    void renderEmission(G3D::RenderDevice* renderDevice, bool& renderedOnce) const;
    // Colour, specular, shininess, and (lighting not null) the ambient and
    // lights of material's lit terms: light 0 the ambient difference from
    // below, then the scene lights.
    static void applyLitTerms(G3D::RenderDevice* renderDevice, const SuperShader::Material& material,
                              const G3D::LightingRef& lighting);
    // Puts the (non-null) environment on texture unit `unit` for the reflection:
    // a cube map as a reflection map where the context has cube maps, any
    // other texture as a sphere map.
    static void configureEnvironmentMap(G3D::RenderDevice* renderDevice, int unit,
                                        const G3D::TextureRef& environment);

    const ArticulatedModel::Part& part() const;
    const ArticulatedModel::Part::TriList& triList() const;

    ArticulatedModelRef m_model;
    int m_partIndex;
    int m_listIndex;
    // Object-to-world frame of the part.
    G3D::CoordinateFrame m_cframe;
    // Model name, ": ", part name.
    std::string m_name;
};
