// ArticulatedModel: a named mesh model made of rigid parts arranged in a
// tree; each part holds its vertices and one or more triangle lists with one
// material each. Built from a file (".3ds", ".ifs", ".ply2") or by code
// (createEmpty, then append parts); updateAll then derives normals, tangents
// and vertex buffers. Shared through ArticulatedModelRef.
#pragma once

#include <string>

#include "G3D/Array.h"
#include "G3D/Box.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/MeshAlg.h"
#include "G3D/ReferenceCount.h"
#include "G3D/Shader.h"
#include "G3D/Sphere.h"
#include "G3D/Table.h"
#include "G3D/VARArea.h"
#include "G3D/Vector2.h"
#include "G3D/Vector3.h"
#include "vosk/articulatedmodel/supershader.h"

namespace G3D {
class PosedModel;
typedef ReferenceCountedPointer<PosedModel> PosedModelRef;
}  // namespace G3D

class ArticulatedModel;
typedef G3D::ReferenceCountedPointer<ArticulatedModel> ArticulatedModelRef;

class ArticulatedModel : public G3D::ReferenceCountedObject {
public:
    // The render path of every articulated model.
    enum GraphicsProfile { UNKNOWN = 0, FIXED_FUNCTION = 1, PS14 = 2, PS20 = 3 };

    // Extra frames applied after the named parts' own frames.
    class Pose {
    public:
        // Part name -> frame applied after that part's cframe.
        G3D::Table<std::string, G3D::CoordinateFrame> cframe;
    };

    class Part {
    public:
        class TriList {
        public:
            // Three entries per triangle, indices into the part's vertexArray.
            G3D::Array<int> indexArray;
            // Draw back faces too.
            bool twoSided;
            SuperShader::Material material;
            // Bounds of these triangles in part space (see computeBounds).
            G3D::Sphere sphere;
            G3D::Box box;
            // GLSL shaders for material (PS20 profile only; null otherwise).
            G3D::ShaderRef nonShadowedShader;
            G3D::ShaderRef shadowMappedShader;

            TriList();

            // Sets sphere and box from parentPart's vertices named by
            // indexArray. Call once the list is complete (updateAll does not).
            void computeBounds(const Part& parentPart);
        };

        // Used for pose overrides and posed-model names.
        std::string name;
        // Frame relative to the parent part (to the model for a root part).
        G3D::CoordinateFrame cframe;
        // Vertex buffers on the graphics card, made by updateVAR.
        G3D::VAR pointVAR;
        G3D::VAR normalVAR;
        G3D::VAR tangentVAR;
        G3D::VAR texCoord0VAR;
        // Vertices in part space; normals derived by updateAll.
        G3D::MeshAlg::Geometry geometry;
        // One per vertex, or empty.
        G3D::Array<G3D::Vector2> texCoordArray;
        // One per vertex, derived when texture coordinates exist.
        G3D::Array<G3D::Vector3> tangentArray;
        G3D::Array<TriList> triListArray;
        // Indices of the child parts; each names this part as its parent.
        G3D::Array<int> subPartArray;
        // Index of the parent part; -1 for a root part.
        int parent;
        // All triangle lists' indices joined in order (rebuildIndexArray).
        G3D::Array<int> indexArray;

        Part();

        // True when the part has vertices.
        bool hasGeometry() const;

        // The four steps of updateAll, in this order.
        void rebuildIndexArray();
        void computeNormalsAndTangents();
        // Writes the vertex data into the existing buffers when they are large
        // enough, else into one new area. Does nothing without vertices.
        void updateVAR();
        // Compiles the shaders of every list (PS20 profile only; a no-op
        // under every other profile).
        void updateShaders();
    };

    // Part name -> index into partArray (filled by the 3DS conversion only).
    G3D::Table<std::string, int> partNameToIndex;
    G3D::Array<Part> partArray;
    std::string name;

    // A new model without parts and with an empty name.
    static ArticulatedModelRef createEmpty();

    // A new model read from filename (".3ds", ".ifs" or ".ply2", any case),
    // every vertex carried by xform, after updateAll. Any other ending, or a
    // 3DS file that cannot be read (logged), gives a model without parts. A
    // missing or corrupt IFS/PLY2 file throws (see G3D::IFSModel::load). A
    // 3DS material texture that is missing or cannot be decoded is logged
    // ("Could not load texture '<name>'"); one that is there but cannot be
    // reached is a warning with the system's reason (GApp::reportWarning).
    // Either way the triangle list stays untextured.
    static ArticulatedModelRef fromFile(const std::string& filename,
                                        const G3D::CoordinateFrame& xform = G3D::CoordinateFrame());
    // As above with xform a per-axis scale.
    static ArticulatedModelRef fromFile(const std::string& filename, const G3D::Vector3& scale);
    // As above with one scale on all three axes.
    static ArticulatedModelRef fromFile(const std::string& filename, float scale);

    // Derives every part's index array, normals, tangents, vertex buffers and
    // shaders. Call after building or editing vertices or triangle lists.
    void updateAll();

    // Copies material into every triangle list of every part and remakes the
    // parts' shaders; the buffers need no updateAll after it.
    void setMaterial(const SuperShader::Material& material);

    // Appends one posed model per triangle list of every part with vertices,
    // each at cframe x the part frames (x pose's frame for the part's name).
    // Defined with the posed model (articulatedmodel_pose).
    void pose(G3D::Array<G3D::PosedModelRef>& posedModelArray,
              const G3D::CoordinateFrame& cframe = G3D::CoordinateFrame(),
              const Pose& pose = Pose());

    // Stores the render path in the profile global and returns it: always
    // FIXED_FUNCTION in this program.
    static GraphicsProfile profile();
    // Choice: the program never calls this; tests use it to reach the PS14
    // and PS20 paths. Models built before a change keep their shaders until
    // updateShaders runs again.
    static void forceProfile(GraphicsProfile p);
    // "Unknown", "Fixed Function", "PS 1.4", "PS 2.0", else "Error!".
    static std::string profileToString(int p);

private:
    ArticulatedModel();

    // Reads a 3DS file into partArray. False (and a log line) when the file
    // could not be read; the model is then left without parts.
    bool init3DS(const std::string& filename, const G3D::CoordinateFrame& xform);
    void initIFS(const std::string& filename, const G3D::CoordinateFrame& xform);

    void posePart(int partIndex, const G3D::CoordinateFrame& parentFrame,
                  const Pose& pose, G3D::Array<G3D::PosedModelRef>& posedModelArray, int depth);
};
