#include "vosk/articulatedmodel/articulatedmodel.h"

#include "G3D/GApp.h"
#include "G3D/IFSModel.h"
#include "G3D/Log.h"
#include "G3D/Matrix3.h"
#include "G3D/Texture.h"
#include "G3D/TextureManager.h"
#include "G3D/fileutils.h"
#include "G3D/stringutils.h"
#include "vosk/articulatedmodel/load3ds.h"

using namespace G3D;

namespace {

// The render path; written by every profile() query.
int graphicsProfile = ArticulatedModel::UNKNOWN;
// What profile() answers; only tests change it (forceProfile).
ArticulatedModel::GraphicsProfile selectedProfile = ArticulatedModel::FIXED_FUNCTION;

// Bytes the vertex buffers of one part hold, per element.
const size_t POSITION_BYTES = sizeof(Vector3);
const size_t NORMAL_BYTES = sizeof(Vector3);
const size_t TANGENT_BYTES = sizeof(Vector3);
const size_t TEXCOORD_BYTES = sizeof(Vector2);
// Slack for the alignment of four buffers in one area.
const size_t AREA_SLACK_BYTES = 24;

// The folder part of a file name: up to and including the last '/' or '\\',
// else up to and including a ':', else empty.
std::string folderOf(const std::string& filename) {
    const size_t slash = filename.find_last_of("/\\");
    if (slash != std::string::npos) {
        return filename.substr(0, slash + 1);
    }
    const size_t colon = filename.find(':');
    if (colon != std::string::npos) {
        return filename.substr(0, colon + 1);
    }
    return "";
}

}  // namespace

// ---------------------------------------------------------------- profile

ArticulatedModel::GraphicsProfile ArticulatedModel::profile() {
    graphicsProfile = selectedProfile;
    return selectedProfile;
}

void ArticulatedModel::forceProfile(GraphicsProfile p) { selectedProfile = p; }

std::string ArticulatedModel::profileToString(int p) {
    switch (p) {
    case UNKNOWN:
        return "Unknown";
    case FIXED_FUNCTION:
        return "Fixed Function";
    case PS14:
        return "PS 1.4";
    case PS20:
        return "PS 2.0";
    default:
        return "Error!";
    }
}

// ---------------------------------------------------------------- construction

ArticulatedModel::ArticulatedModel() {}

ArticulatedModel::Part::Part() : parent(-1) {}

ArticulatedModel::Part::TriList::TriList() : twoSided(false) {}

ArticulatedModelRef ArticulatedModel::createEmpty() { return ArticulatedModelRef(new ArticulatedModel()); }

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, const CoordinateFrame& xform) {
    ArticulatedModelRef model(new ArticulatedModel());
    const std::string lower = toLower(filename);
    if (endsWith(lower, ".3ds")) {
        if (!model->init3DS(filename, xform)) {
            model->partArray.clear();
            model->partNameToIndex.clear();
        }
    } else if (endsWith(lower, ".ifs") || endsWith(lower, ".ply2")) {
        model->initIFS(filename, xform);
    }
    model->updateAll();
    return model;
}

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, const Vector3& scale) {
    return fromFile(filename, CoordinateFrame(Matrix3::fromDiagonal(scale), Vector3::zero()));
}

ArticulatedModelRef ArticulatedModel::fromFile(const std::string& filename, float scale) {
    return fromFile(filename, Vector3(scale, scale, scale));
}

void ArticulatedModel::initIFS(const std::string& filename, const CoordinateFrame& xform) {
    Array<int> indexArray;
    Array<Vector3> vertexArray;
    Array<Vector2> texCoordArray;
    IFSModel::load(filename, name, indexArray, vertexArray, texCoordArray);

    for (int v = 0; v < vertexArray.size(); ++v) {
        vertexArray[v] = xform.pointToWorldSpace(vertexArray[v]);
    }

    Part& part = partArray.next();
    part.cframe = CoordinateFrame();
    part.name = "root";
    part.parent = -1;
    part.geometry.vertexArray = vertexArray;
    part.texCoordArray = texCoordArray;

    Part::TriList& triList = part.triListArray.next();
    triList.indexArray = indexArray;
    triList.computeBounds(part);
}

bool ArticulatedModel::init3DS(const std::string& filename, const CoordinateFrame& xform) {
    Load3DS load;
    if (!load.load(filename)) {
        Log::common()->printf("Could not read 3DS file '%s': %s\n", filename.c_str(),
                              load.errorMessage().c_str());
        return false;
    }

    // One texture per file name and settings within this model.
    TextureManager textures;
    const std::string folder = folderOf(filename);

    partArray.resize(load.objectArray.size());
    for (int p = 0; p < load.objectArray.size(); ++p) {
        const Load3DS::Object& object = load.objectArray[p];
        Part& part = partArray[p];

        part.geometry.vertexArray = object.vertexArray;

        std::string partName = object.name;
        for (int count = 1; partNameToIndex.containsKey(partName); ++count) {
            partName = object.name + format("_#%d", count);
        }

        part.cframe = CoordinateFrame::fromMatrix4(object.keyframe);
        // Only the rotation of xform reaches the part frame; its translation
        // is already in the vertices below.
        part.cframe.translation = xform.rotation * part.cframe.translation;

        part.name = partName;
        partNameToIndex.set(partName, p);
        part.parent = -1;

        if (part.hasGeometry()) {
            debugAssertM(part.geometry.normalArray.size() == 0,
                         "part.geometry.normalArray.size() == 0");
            const CoordinateFrame toPart = part.cframe.inverse();
            for (int v = 0; v < part.geometry.vertexArray.size(); ++v) {
                part.geometry.vertexArray[v] =
                    toPart.pointToWorldSpace(xform.pointToWorldSpace(part.geometry.vertexArray[v]));
            }
        }

        part.texCoordArray = object.texCoordArray;

        if (object.faceMatArray.size() > 0) {
            for (int g = 0; g < object.faceMatArray.size(); ++g) {
                const Load3DS::FaceMat& group = object.faceMatArray[g];
                Part::TriList& triList = part.triListArray.next();
                for (int i = 0; i < group.faceIndexArray.size(); ++i) {
                    const int f = group.faceIndexArray[i];
                    triList.indexArray.append(object.indexArray[3 * f], object.indexArray[3 * f + 1],
                                              object.indexArray[3 * f + 2]);
                }

                int materialIndex = -1;
                if (load.materialNameToIndex.get(group.materialName, materialIndex)) {
                    const Load3DS::Material& material = load.materialArray[materialIndex];
                    std::string textureName = material.texture1Map.filename;
                    if (textureName != "") {
                        if (endsWith(toUpper(textureName), "GIF")) {
                            // GIF is not read: a PNG of the same name stands in.
                            textureName = textureName.substr(0, textureName.size() - 3) + "png";
                        }
                        std::string reason;
                        FileLookup found = lookUpFile(textureName, reason);
                        if (found == FileLookup::MISSING) {
                            const FileLookup besideModel = lookUpFile(folder + textureName, reason);
                            if (besideModel != FileLookup::MISSING) {
                                textureName = folder + textureName;
                                found = besideModel;
                            }
                        }
                        // The folder is ours; the name after it comes from the file.
                        const std::string shownName = messageText(textureName, folder.size() + MESSAGE_TEXT_LIMIT);
                        bool loaded = false;
                        if (found == FileLookup::FOUND) {
                            try {
                                triList.material.diffuse.map = textures.loadTexture(
                                    textureName, TextureFormat::AUTO, Texture::TILE,
                                    Texture::TRILINEAR_MIPMAP, Texture::DIM_2D, 1.0);
                                loaded = true;
                            } catch (const std::exception&) {
                                // An unreadable image is treated like a missing one.
                            }
                        }
                        if (found == FileLookup::UNREACHABLE) {
                            // There, but out of reach: the model goes on without it.
                            GApp::reportWarning("Cannot load the model texture: " + fileRefusalText(reason, shownName) +
                                                "; the model is drawn without it");
                        } else if (!loaded) {
                            Log::common()->printf("Could not load texture '%s'\n", shownName.c_str());
                        }
                    }
                    triList.material.diffuse.constant = material.diffuse;
                    triList.twoSided = material.twoSided;
                } else {
                    Log::common()->printf("Referenced unknown material '%s'\n",
                                          messageText(group.materialName).c_str());
                }
                triList.computeBounds(part);
            }
        } else {
            Part::TriList& triList = part.triListArray.next();
            triList.indexArray = object.indexArray;
            triList.computeBounds(part);
        }
    }
    return true;
}

// ---------------------------------------------------------------- updates

void ArticulatedModel::updateAll() {
    for (int p = 0; p < partArray.size(); ++p) {
        Part& part = partArray[p];
        part.rebuildIndexArray();
        part.computeNormalsAndTangents();
        part.updateVAR();
        part.updateShaders();
    }
}

void ArticulatedModel::setMaterial(const SuperShader::Material& material) {
    for (int p = 0; p < partArray.size(); ++p) {
        Part& part = partArray[p];
        for (int t = 0; t < part.triListArray.size(); ++t) {
            part.triListArray[t].material = material;
        }
        part.updateShaders();
    }
}

bool ArticulatedModel::Part::hasGeometry() const { return geometry.vertexArray.size() > 0; }

void ArticulatedModel::Part::rebuildIndexArray() {
    indexArray.clear();
    for (int t = 0; t < triListArray.size(); ++t) {
        indexArray.append(triListArray[t].indexArray);
    }
}

void ArticulatedModel::Part::computeNormalsAndTangents() {
    Array<MeshAlg::Face> faceArray;
    Array<MeshAlg::Edge> edgeArray;
    Array<MeshAlg::Vertex> vertexArray;
    Array<Vector3> faceNormalArray;
    MeshAlg::computeAdjacency(geometry.vertexArray, indexArray, faceArray, edgeArray, vertexArray);
    MeshAlg::computeNormals(geometry.vertexArray, faceArray, vertexArray, geometry.normalArray,
                            faceNormalArray);
    if (texCoordArray.size() > 0) {
        Array<Vector3> binormalArray;
        MeshAlg::computeTangentSpaceBasis(geometry.vertexArray, texCoordArray, geometry.normalArray,
                                          faceArray, tangentArray, binormalArray);
    }
}

void ArticulatedModel::Part::updateVAR() {
    if (!hasGeometry()) {
        return;
    }
    const size_t V = POSITION_BYTES * size_t(geometry.vertexArray.size());
    const size_t T = TEXCOORD_BYTES * size_t(texCoordArray.size());
    const size_t G = TANGENT_BYTES * size_t(tangentArray.size());
    const size_t N = NORMAL_BYTES * size_t(geometry.normalArray.size());

    const bool fits = pointVAR.valid() && normalVAR.valid() && pointVAR.maxSize() >= V &&
                      normalVAR.maxSize() >= N && (G == 0 || tangentVAR.maxSize() >= G) &&
                      (T == 0 || texCoord0VAR.maxSize() >= T);
    if (fits) {
        pointVAR.update(geometry.vertexArray);
        normalVAR.update(geometry.normalArray);
        if (T > 0) {
            texCoord0VAR.update(texCoordArray);
        }
        if (G > 0) {
            tangentVAR.update(tangentArray);
        }
        return;
    }

    VARAreaRef area = VARArea::create(T + V + N + G + AREA_SLACK_BYTES, VARArea::WRITE_ONCE);
    pointVAR = VAR(geometry.vertexArray, area);
    normalVAR = VAR(geometry.normalArray, area);
    tangentVAR = VAR(tangentArray, area);
    texCoord0VAR = VAR(texCoordArray, area);
}

void ArticulatedModel::Part::updateShaders() {
    // Shaders are compiled per list only under the PS20 (GLSL) profile, which
    // the program never selects: the fixed-function lists keep null shaders.
    if (ArticulatedModel::profile() != ArticulatedModel::PS20) {
        return;
    }
    for (int t = 0; t < triListArray.size(); ++t) {
        TriList& list = triListArray[t];
        SuperShader::createShaders(list.material, list.nonShadowedShader, list.shadowMappedShader);
    }
}

void ArticulatedModel::Part::TriList::computeBounds(const Part& parentPart) {
    MeshAlg::computeBounds(parentPart.geometry.vertexArray, indexArray, box, sphere);
}
