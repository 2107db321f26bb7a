/*
 * Turns an articulated model's part tree into one posed object per triangle list, and draws those
 * objects through the fixed-function pipeline. pose starts at each root part and walks down
 * through the child index lists. A part's frame is its parent's frame times its rest frame, times
 * an optional named override from the Pose. Each posed object keeps a reference to the model plus
 * a part and list index, so its queries read the model's arrays at call time. Drawing runs through
 * sendGeometry; renderNonShadowed chooses an opaque or a transmissive path and sums emission,
 * reflection and lit passes with additive blending, which setAdditive turns on once a first pass
 * has drawn.
 */
#include "vosk/articulatedmodel/articulatedmodel_pose.h"

#include "G3D/GLCaps.h"
#include "G3D/GLight.h"
#include "G3D/Lighting.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"

using namespace G3D;

namespace {

// Fragments with alpha at or below this are dropped (cut-out textures).
const double ALPHA_CUTOFF = 0.5;
// Lights 1..7 carry the scene lights; light 0 is the ambient from below.
const int MAX_SCENE_LIGHTS = 7;

// Collapses a colour to one number by averaging its channels, so the specular-exponent colour
// becomes a single shininess: (10, 20, 30) gives 20.
float meanOf(const Color3& c) { return (c.r + c.g + c.b) / 3.0f; }

}  // namespace

// ---------------------------------------------------------------- posing

void ArticulatedModel::pose(Array<PosedModelRef>& posedModelArray, const CoordinateFrame& cframe,
                            const Pose& pose) {
    // Only parts whose parent is -1 start a walk; every other part is reached through some
    // parent's subPartArray, with the frame that parent passes down.
    for (int p = 0; p < partArray.size(); ++p) {
        if (partArray[p].parent == -1) {
            posePart(p, cframe, pose, posedModelArray, 0);
        }
    }
}

void ArticulatedModel::posePart(int partIndex, const CoordinateFrame& parentFrame, const Pose& pose,
                                Array<PosedModelRef>& posedModelArray, int depth) {
    const Part& part = partArray[partIndex];
    // The rest frame is applied first and the pose override after it, so the override acts in the
    // part's own local frame.
    CoordinateFrame frame = parentFrame * part.cframe;
    CoordinateFrame extra;
    // A part with no entry in pose.cframe keeps its rest frame, because extra is only used when
    // the lookup succeeds.
    if (pose.cframe.get(part.name, extra)) {
        frame = frame * extra;
    }

    if (part.hasGeometry()) {
        // Every posed model built below holds this reference to the model it reads from.
        const ArticulatedModelRef self(this);
        for (int j = 0; j < part.triListArray.size(); ++j) {
            // Each triangle list becomes its own posed model; all lists of one part share the same
            // frame. The name is the model's name, then ": ", then the part's name.
            posedModelArray.append(
                new PosedArticulatedModel(self, partIndex, j, frame, name + ": " + part.name));
        }
    }

    const ArticulatedModel* model = this;
    for (int i = 0; i < part.subPartArray.size(); ++i) {
        const int p = part.subPartArray[i];
        // In release builds a bad child index is skipped, and the walk goes on with the part's
        // other children.
        if (p < 0 || p >= partArray.size()) {
            debugAssertM(false, "Child part index out of range.");
            continue;
        }
        debugAssertM(model->partArray[p].parent == partIndex, "Parent and child pointers do not match.");
        // A cycle through mismatched parent links would otherwise never end.
        if (depth >= partArray.size()) {
            debugAssertM(false, "Part tree has a cycle.");
            continue;
        }
        // The child receives this part's final frame, override included, so an override moves
        // every part below it.
        posePart(p, frame, pose, posedModelArray, depth + 1);
    }
}

// ---------------------------------------------------------------- queries

PosedArticulatedModel::PosedArticulatedModel() : m_partIndex(0), m_listIndex(0) {}

PosedArticulatedModel::PosedArticulatedModel(const ArticulatedModelRef& model, int partIndex,
                                             int listIndex, const CoordinateFrame& cframe,
                                             const std::string& name)
    : m_model(model), m_partIndex(partIndex), m_listIndex(listIndex), m_cframe(cframe), m_name(name) {}

PosedArticulatedModel::~PosedArticulatedModel() {}

const ArticulatedModel::Part& PosedArticulatedModel::part() const {
    // The part and list indices were fixed at pose time and are looked up again on every call.
    return m_model->partArray[m_partIndex];
}

const ArticulatedModel::Part::TriList& PosedArticulatedModel::triList() const {
    return part().triListArray[m_listIndex];
}

std::string PosedArticulatedModel::name() const { return m_name; }

// Any non-black transmit colour counts as transparent; renderNonShadowed uses the same test to
// choose its path.
bool PosedArticulatedModel::hasTransparency() const { return !triList().material.transmit.isBlack(); }

void PosedArticulatedModel::getCoordinateFrame(CoordinateFrame& c) const { c = m_cframe; }

const MeshAlg::Geometry& PosedArticulatedModel::objectSpaceGeometry() const { return part().geometry; }

const Array<Vector3>& PosedArticulatedModel::objectSpaceFaceNormals(bool) const {
    // The face, edge and vertex adjacency queries are not supported: debug builds assert, release
    // builds get a shared empty array.
    static const Array<Vector3> empty;
    debugAssert(false);
    return empty;
}

const Array<MeshAlg::Face>& PosedArticulatedModel::faces() const {
    static const Array<MeshAlg::Face> empty;
    debugAssert(false);
    return empty;
}

const Array<MeshAlg::Edge>& PosedArticulatedModel::edges() const {
    static const Array<MeshAlg::Edge> empty;
    debugAssert(false);
    return empty;
}

const Array<MeshAlg::Vertex>& PosedArticulatedModel::vertices() const {
    static const Array<MeshAlg::Vertex> empty;
    debugAssert(false);
    return empty;
}

const Array<Vector2>& PosedArticulatedModel::texCoords() const { return part().texCoordArray; }

bool PosedArticulatedModel::hasTexCoords() const { return part().texCoordArray.size() > 0; }

const Array<MeshAlg::Face>& PosedArticulatedModel::weldedFaces() const {
    static const Array<MeshAlg::Face> empty;
    debugAssert(false);
    return empty;
}

const Array<MeshAlg::Edge>& PosedArticulatedModel::weldedEdges() const {
    static const Array<MeshAlg::Edge> empty;
    debugAssert(false);
    return empty;
}

// Unlike the other adjacency queries, this one returns its empty array without asserting.
const Array<MeshAlg::Vertex>& PosedArticulatedModel::weldedVertices() const {
    static const Array<MeshAlg::Vertex> empty;
    return empty;
}

const Array<int>& PosedArticulatedModel::triangleIndices() const { return triList().indexArray; }

// The bounds belong to this triangle list alone, while objectSpaceGeometry returns the geometry of
// the whole part.
void PosedArticulatedModel::getObjectSpaceBoundingSphere(Sphere& s) const { s = triList().sphere; }

void PosedArticulatedModel::getObjectSpaceBoundingBox(Box& box) const { box = triList().box; }

int PosedArticulatedModel::numBoundaryEdges() const {
    debugAssert(false);
    return 0;
}

// Returns 0 without asserting, unlike numBoundaryEdges.
int PosedArticulatedModel::numWeldedBoundaryEdges() const { return 0; }

// ---------------------------------------------------------------- drawing

void PosedArticulatedModel::sendGeometry(RenderDevice* rd) const {
    const ArticulatedModel::Part& p = part();
    const ArticulatedModel::Part::TriList& list = triList();
    const bool hasTexCoords = p.texCoordArray.size() > 0;
    const bool hasTangents = p.tangentArray.size() > 0;

    // The caller's object-to-world matrix is saved here and put back at the end, so drawing one
    // posed model leaves it as it was.
    const CoordinateFrame saved = rd->getObjectToWorldMatrix();
    rd->setObjectToWorldMatrix(m_cframe);

    // Any mode other than solid sends the vertices one by one. Indices outside the vertex array
    // are skipped. A texture coordinate or tangent is sent only when that vertex has one. Normals
    // are sent only when there is exactly one per vertex.
    if (rd->renderMode() != RenderDevice::RENDER_SOLID) {
        const int n = p.geometry.vertexArray.size();
        const bool normalsMatch = p.geometry.normalArray.size() == n;
        rd->beginPrimitive(RenderDevice::TRIANGLES);
        for (int i = 0; i < list.indexArray.size(); ++i) {
            const int v = list.indexArray[i];
            if (v < 0 || v >= n) {
                continue;
            }
            if (hasTexCoords && v < p.texCoordArray.size()) {
                rd->setTexCoord(0, p.texCoordArray[v]);
            }
            if (hasTangents && v < p.tangentArray.size()) {
                // The tangent travels as texture coordinate set 1.
                rd->setTexCoord(1, p.tangentArray[v]);
            }
            if (normalsMatch) {
                rd->setNormal(p.geometry.normalArray[v]);
            }
            rd->sendVertex(p.geometry.vertexArray[v]);
        }
        rd->endPrimitive();
    } else if (p.pointVAR.valid()) {
        // Without buffers (updateAll not run) there is nothing on the card to draw.
        rd->setShadeMode(RenderDevice::SHADE_SMOOTH);
        rd->beginIndexedPrimitives();
        rd->setVertexArray(p.pointVAR);
        rd->setNormalArray(p.normalVAR);
        if (hasTexCoords) {
            rd->setTexCoordArray(0, p.texCoord0VAR);
        }
        // Tangent buffers are bound only under the PS20 profile.
        if (hasTangents && ArticulatedModel::profile() == ArticulatedModel::PS20) {
            rd->setTexCoordArray(1, p.tangentVAR);
        }
        // Each triangle list sends its own indices into the vertex buffers its part shares.
        rd->sendIndices(RenderDevice::TRIANGLES, list.indexArray);
        rd->endIndexedPrimitives();
    }

    rd->setObjectToWorldMatrix(saved);
}

void PosedArticulatedModel::render(RenderDevice* rd) const {
    const ArticulatedModel::Part::TriList& list = triList();
    const SuperShader::Material& material = list.material;

    // The push and pop keep the material's texture, colour, specular and cull settings from
    // leaking to the caller.
    rd->pushState();
    rd->setTexture(0, material.diffuse.map);
    rd->setColor(material.diffuse.constant);
    rd->setSpecularCoefficient(material.specular.constant);
    rd->setShininess(meanOf(material.specularExponent.constant));
    // A two-sided list turns off culling and lights back faces as well.
    if (list.twoSided) {
        rd->enableTwoSidedLighting();
        rd->setCullFace(RenderDevice::CULL_NONE);
    }
    sendGeometry(rd);
    rd->popState();
}

void PosedArticulatedModel::renderEmission(RenderDevice* rd, bool& renderedOnce) const {
    // Under whatever lighting state the caller has.
    const SuperShader::Material& material = triList().material;
    // Nothing is drawn for a black emission. After the first draw, setAdditive switches to
    // additive blending so later passes add to this one. The colour and texture set here stay in
    // place after the call.
    if (!material.emit.isBlack()) {
        rd->setColor(material.emit.constant);
        rd->setTexture(0, material.emit.map);
        sendGeometry(rd);
        setAdditive(rd, renderedOnce);
    }
}

void PosedArticulatedModel::applyLitTerms(RenderDevice* rd, const SuperShader::Material& material,
                                          const LightingRef& lighting) {
    rd->setColor(material.diffuse.constant);
    rd->setSpecularCoefficient(material.specular.constant);
    rd->setShininess(meanOf(material.specularExponent.constant));
    // With no lighting only the material terms are set, and the lights stay as they were.
    if (lighting.isNull()) {
        return;
    }
    rd->setAmbientLightColor(lighting->ambientTop);
    // For example, ambientTop 0.2 grey and ambientBottom 0.5 grey give ambient 0.2 on every face,
    // plus 0.3 of diffuse light from below.
    if (lighting->ambientBottom != lighting->ambientTop) {
        // The ambient difference as a light from below, diffuse only.
        rd->setLight(0, GLight::directional(Vector3(0, -1, 0), lighting->ambientBottom - lighting->ambientTop,
                                            false, true));
    }
    // The scene lights are capped at seven: with ten lights, slots 1..7 take the first seven and
    // the other three are dropped.
    const int k = lighting->lightArray.size() < MAX_SCENE_LIGHTS ? lighting->lightArray.size() : MAX_SCENE_LIGHTS;
    for (int i = 0; i < k; ++i) {
        rd->setLight(i + 1, lighting->lightArray[i]);
    }
}

void PosedArticulatedModel::configureEnvironmentMap(RenderDevice* rd, int unit,
                                                    const TextureRef& environment) {
    // The dimension first: the extension query scans the whole extension
    // string, and this runs for every reflecting list every frame.
    if (environment->dimension() == Texture::DIM_CUBE_MAP &&
        GLCaps::supports("GL_EXT_texture_cube_map")) {
        // A cube map is used only when the texture is one and the extension is present; anything
        // else is set up as a sphere map.
        rd->configureReflectionMap(unit, environment);
    } else {
        rd->configureSphereMap(unit, environment);
    }
}

void PosedArticulatedModel::setAdditive(RenderDevice* rd, bool& alreadyAdditive) {
    // Sets blending once: ONE,ONE addition with depth writes off, so later passes over the same
    // surface add colour without writing depth. The flag keeps the change from being made twice.
    if (!alreadyAdditive) {
        rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE, RenderDevice::BLENDEQ_ADD);
        rd->setDepthWrite(false);
        alreadyAdditive = true;
    }
}

void PosedArticulatedModel::renderNonShadowed(RenderDevice* rd, const LightingRef& lighting) const {
    // With colour writes off, only depth matters.
    if (!rd->colorWrite()) {
        // A depth-only pass needs the plain geometry only.
        render(rd);
        return;
    }

    const ArticulatedModel::Part::TriList& list = triList();
    const SuperShader::Material& material = list.material;
    const bool ps20 = ArticulatedModel::profile() == ArticulatedModel::PS20;

    rd->pushState();
    // The alpha test drops cut-out texels on both paths below.
    rd->setAlphaTest(RenderDevice::ALPHA_GREATER, ALPHA_CUTOFF);

    if (material.transmit.isBlack()) {
        // The opaque path replaces the framebuffer colour.
        rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ZERO, RenderDevice::BLENDEQ_ADD);
        if (list.twoSided) {
            // PS20 draws front faces first and then back faces in a second pass (below). Other
            // profiles draw both sides in one pass with two-sided lighting.
            if (ps20) {
                rd->setCullFace(RenderDevice::CULL_BACK);
            } else {
                rd->enableTwoSidedLighting();
                rd->setCullFace(RenderDevice::CULL_NONE);
            }
        }
        bool drawn = renderNonShadowedOpaqueTerms(rd, lighting);
        if (list.twoSided && ps20 && list.nonShadowedShader.notNull()) {
            // The shader lights the back faces with the flipped normal.
            rd->setCullFace(RenderDevice::CULL_FRONT);
            list.nonShadowedShader->args.set("backside", -1.0f);
            // The call comes before || so the back-face pass always runs, and "backside" is set
            // back to 1 afterwards.
            drawn = renderNonShadowedOpaqueTerms(rd, lighting) || drawn;
            list.nonShadowedShader->args.set("backside", 1.0f);
        }
        if (!drawn) {
            // Still covers what lies behind and fills the depth buffer.
            rd->disableLighting();
            rd->setColor(Color3::black());
            sendGeometry(rd);
        }
    } else {
        // The caller's depth-write setting is saved, because setAdditive turns depth writes off in
        // every pass.
        const bool depthWrite = rd->depthWrite();
        const int passes = list.twoSided ? 2 : 1;
        if (list.twoSided) {
            // With two sides, the first pass culls front faces so back faces are drawn first; the
            // end of the pass switches culling to back faces for the second.
            rd->setCullFace(RenderDevice::CULL_FRONT);
            rd->enableTwoSidedLighting();
        }
        for (int pass = 0; pass < passes; ++pass) {
            rd->disableLighting();
            // What lies behind is multiplied by the colour drawn.
            rd->setBlendFunc(RenderDevice::BLEND_ZERO, RenderDevice::BLEND_SRC_COLOR,
                             RenderDevice::BLENDEQ_ADD);
            rd->setTexture(0, material.transmit.map);
            rd->setColor(material.transmit.constant);
            sendGeometry(rd);
            // A new flag each pass makes setAdditive turn on additive blending before the opaque
            // terms are drawn.
            bool alreadyAdditive = false;
            setAdditive(rd, alreadyAdditive);
            renderNonShadowedOpaqueTerms(rd, lighting);
            rd->setDepthWrite(depthWrite);
            rd->setCullFace(RenderDevice::CULL_BACK);
        }
    }

    rd->popState();
}

bool PosedArticulatedModel::renderNonShadowedOpaqueTerms(RenderDevice* rd,
                                                         const LightingRef& lighting) const {
    bool drawn = false;
    // The push and pop undo the blending and depth-write changes that the term passes make. The
    // return value tells whether any term drew.
    rd->pushState();
    rd->setAlphaTest(RenderDevice::ALPHA_GREATER, ALPHA_CUTOFF);
    switch (ArticulatedModel::profile()) {
    case ArticulatedModel::FIXED_FUNCTION:
        drawn = renderFFNonShadowedOpaqueTerms(rd, lighting);
        break;
    // The program never selects the combiner (PS14) and GLSL (PS20) paths.
    case ArticulatedModel::PS14:
        drawn = renderPS14NonShadowedOpaqueTerms(rd, lighting);
        break;
    case ArticulatedModel::PS20:
        drawn = renderPS20NonShadowedOpaqueTerms(rd, lighting);
        break;
    default:
        debugAssertM(false, "Fell through switch");
        break;
    }
    rd->popState();
    return drawn;
}

bool PosedArticulatedModel::renderFFNonShadowedOpaqueTerms(RenderDevice* rd,
                                                           const LightingRef& lighting) const {
    const SuperShader::Material& material = triList().material;
    bool renderedOnce = false;

    // The order is emission, then reflection, then lit diffuse and specular, each added on top of
    // the ones before.
    renderEmission(rd, renderedOnce);

    // Environment reflection.
    if (!material.reflect.isBlack() && lighting.notNull() &&
        !(lighting->environmentMapColor == Color3::black())) {
        rd->pushState();
        rd->setColor(material.reflect.constant * lighting->environmentMapColor);
        rd->setTexture(0, material.reflect.map);
        const TextureRef& environment = lighting->environmentMap;
        if (environment.isNull()) {
            // Texture unit 1 holds the environment map, or nothing when there is none, and it is
            // cleared again after the draw.
            rd->setTexture(1, nullptr);
        } else {
            configureEnvironmentMap(rd, 1, environment);
        }
        sendGeometry(rd);
        setAdditive(rd, renderedOnce);
        rd->setTexture(1, nullptr);
        rd->popState();
    }

    // Lighting is enabled only now, so the emission and reflection passes are drawn unlit.
    rd->enableLighting();

    // With no diffuse or specular, the result is whether emission or reflection drew.
    if (material.diffuse.isBlack() && material.specular.isBlack()) {
        return renderedOnce;
    }

    rd->setTexture(0, material.diffuse.map);
    applyLitTerms(rd, material, lighting);

    // The popState after reflection undid that pass's additive blend while renderedOnce stayed
    // true, so the blend has to be set again here.
    if (renderedOnce) {
        rd->setBlendFunc(RenderDevice::BLEND_ONE, RenderDevice::BLEND_ONE, RenderDevice::BLENDEQ_ADD);
    }

    sendGeometry(rd);
    setAdditive(rd, renderedOnce);
    return true;
}

void PosedArticulatedModel::renderShadowedLightPass(RenderDevice*, const GLight&) const {
    debugAssertM(false, "Unimplemented");
}
